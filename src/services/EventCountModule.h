#pragma once
// How often each analytics event was pushed, one integer per event name in the plain store
// under "EventCount." + the name. Nothing here flushes the store. Main thread only.
#include <string>
#include <string_view>

namespace Tovik {

class IDataService;

class EventCountModule {
public:
    static constexpr std::string_view COUNT_PREFIX = "EventCount.";

    // The store must outlive the module.
    explicit EventCountModule(IDataService& data) : m_Data(data) {}

    static std::string GetSaveKey(std::string_view eventID);
    int GetCount(std::string_view eventID);
    // Stores and answers the count plus one; a count at the largest integer stays there.
    int IncreaseCount(std::string_view eventID);
    void ResetCount(std::string_view eventID);

private:
    IDataService& m_Data;
};

} // namespace Tovik
