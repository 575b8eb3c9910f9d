#pragma once
// The services' component classes (the hub, ads, A/B tests, consent, notifications), registered by
// name for scene files, and the services' process-wide state. Main thread.
namespace Tovik {

// Also makes every new engine context start with the services' statics cleared. Safe to call more
// than once.
void RegisterServicesComponents();

// Clears the save log and the injected service faults.
void ResetServicesStatics();

} // namespace Tovik
