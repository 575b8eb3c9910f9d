/*
 * Writes pushes and user properties to the debug log unless the sink is disabled. The pushed value
 * is left out of the line, and a null parameter map is logged as null.
 */
#include "services/analytics/AnalyticEventMock.h"

#include "engine/core/Debug.h"
#include "services/analytics/AnalyticParamsText.h"

namespace Tovik {

void AnalyticEventMock::PushEvent(const std::string& eventName, float, AnalyticParamsPtr param) {
    if (m_IsDisable) {
        return;
    }
    Engine::Debug::Log("AnalyticMockEvent " + eventName + ": " + AnalyticParamsText::ToJson(param.get()));
}

void AnalyticEventMock::SetUserProperty(const std::string& name, const std::string& property) {
    if (m_IsDisable) {
        return;
    }
    Engine::Debug::Log("AnalyticMock SetUserProperty: " + name + "; " + property);
}

} // namespace Tovik
