#pragma once
// The debug menu's "Services" entries: switches of the local stand-ins' faults (ServiceFaults).
// Their labels start with "Services/", so a search for "services" lists them together. Main
// thread only.
namespace _TovikModules {

class CheatCode;

void AddServiceFaultEntries(CheatCode& menu);

} // namespace _TovikModules
