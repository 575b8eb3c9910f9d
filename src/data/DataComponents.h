#pragma once
// The data layer's component classes, registered by name for scene files. Main thread; safe to
// call more than once.
namespace Tovik {

void RegisterDataComponents();

} // namespace Tovik
