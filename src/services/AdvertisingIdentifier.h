#pragma once
// Local stand-in for the platform's advertising-identifier query: the answer is the build
// setting "advertising.id" (empty by default: not available on this platform). It comes on a
// later frame, through the main-thread dispatcher, never during the call. Main thread only.
#include <functional>
#include <string>

namespace Tovik {

class AdvertisingIdentifier {
public:
    // identifier, whether tracking is enabled, error text.
    using Answer = std::function<void(const std::string&, bool, const std::string&)>;

    static constexpr const char* NOT_AVAILABLE = "not available on this platform";

    static void Request(Answer answer);
};

} // namespace Tovik
