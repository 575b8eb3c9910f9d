/*
 * Two scene components that compare each raised name with the one event they wait for and count
 * the matches. RegisterListeners ties them to the names that scene text uses for them.
 */
#include "event_bus/Listeners.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "framework/EventList.h"

#include <benchmark/benchmark.h>

namespace BenchEvents {

bool WinCounter::IsActive() {
    return gameObject().activeSelf();
}

void WinCounter::OnEventRaise(std::string_view gameEvent, const Tovik::EventParam&) {
    if (gameEvent == Tovik::EventList::GamePlay::LEVEL_WIN) {
        ++hits;
    }
    // Stands outside the test, so a listener whose event did not match still has to produce its
    // counter.
    benchmark::DoNotOptimize(hits);
}

bool LoseCounter::IsActive() {
    return gameObject().activeSelf();
}

void LoseCounter::OnEventRaise(std::string_view gameEvent, const Tovik::EventParam&) {
    if (gameEvent == Tovik::EventList::GamePlay::LEVEL_LOSE) {
        ++hits;
    }
    benchmark::DoNotOptimize(hits);
}

void RegisterListeners() {
    Engine::ComponentRegistry::Register<WinCounter>("WinCounter");
    Engine::ComponentRegistry::Register<LoseCounter>("LoseCounter");
}

} // namespace BenchEvents
