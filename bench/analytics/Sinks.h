#pragma once
// Two analytics sinks for the push benchmark, defined in their own file so every call reaches
// them through the base, as the hub's calls must.
#include "services/analytics/IAnalyticEvent.h"

#include <memory>

namespace BenchAnalytics {

// Each sink reads the pushed map, as a real sink that forwards it would.
std::unique_ptr<Tovik::IAnalyticEvent> MakeCountingSink();
std::unique_ptr<Tovik::IAnalyticEvent> MakeSizingSink();
long Seen();

} // namespace BenchAnalytics
