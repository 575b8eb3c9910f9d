/*
 * Counts exact, case-sensitive name matches among the recorded events; zero when none.
 */
#include "common/EventRecorder.h"

#include <algorithm>

namespace TestSupport {

int EventRecorder::Count(std::string_view name) const {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
}

} // namespace TestSupport
