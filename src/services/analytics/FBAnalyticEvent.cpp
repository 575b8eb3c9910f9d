/*
 * Forwards pushes to SocialSdk, or keeps them in a list while the SDK is not ready. Nothing here
 * drains that list by itself: PushCachedEvents has to be called once the SDK is initialised, and
 * it replays the entries through PushEvent.
 */
#include "services/analytics/FBAnalyticEvent.h"

#include "engine/core/Debug.h"
#include "services/analytics/AnalyticParamsText.h"
#include "services/analytics/SocialSdk.h"

namespace Tovik {

void FBAnalyticEvent::Init() {}

void FBAnalyticEvent::PushCachedEvents() {
    if (m_IsDisable || !SocialSdk::IsInitialized() || m_ListCachedEvents.empty()) {
        return;
    }
    Engine::Debug::Log("Push Facebook CachedEvents: " + std::to_string(m_ListCachedEvents.size()));
    // Taken out first: the SDK is ready, so none of these pushes lands in the cache again.
    std::vector<AnalyticEventData> cached = std::move(m_ListCachedEvents);
    m_ListCachedEvents.clear();
    for (auto& entry : cached) {
        PushEvent(entry.eventName, entry.value, entry.param);
    }
}

void FBAnalyticEvent::PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) {
    if (m_IsDisable) {
        return;
    }
    if (!SocialSdk::IsInitialized()) {
        Engine::Debug::Log("Push Facebook Event Failed: " + eventName);
        // The entry shares ownership of the map, which keeps it alive until the push is replayed
        // even if the caller drops its pointer.
        m_ListCachedEvents.push_back({eventName, value, std::move(param)});
        return;
    }
    Engine::Debug::Log("Push Facebook Event: " + eventName + ", " + AnalyticParamsText::Number(value));
    SocialSdk::LogAppEvent(eventName, value, param.get());
}

void FBAnalyticEvent::SetUserProperty(const std::string&, const std::string&) {}

} // namespace Tovik
