/*
 * Keeps a counter per event as an integer in the data service, with no cached copy, so each call
 * reads or writes the store directly. An event without a stored value counts as 0.
 */
#include "services/EventCountModule.h"

#include "data/IDataService.h"

#include <limits>

namespace Tovik {

std::string EventCountModule::GetSaveKey(std::string_view eventID) {
    std::string key(COUNT_PREFIX);
    key += eventID;
    return key;
}

int EventCountModule::GetCount(std::string_view eventID) {
    return m_Data.GetInt(GetSaveKey(eventID), 0);
}

int EventCountModule::IncreaseCount(std::string_view eventID) {
    const std::string key = GetSaveKey(eventID);
    int count = m_Data.GetInt(key, 0);
    // Adding one to the largest int would be undefined behaviour.
    if (count < std::numeric_limits<int>::max()) {
        ++count;
    }
    m_Data.SetInt(key, count);
    return count;
}

void EventCountModule::ResetCount(std::string_view eventID) {
    m_Data.SetInt(GetSaveKey(eventID), 0);
}

} // namespace Tovik
