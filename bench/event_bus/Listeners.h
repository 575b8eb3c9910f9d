#pragma once
// The event bus benchmark's listeners: two types doing the same work, compiled in their own file
// so neither the bus nor the floor loop can see which one a call reaches. Main thread only.
#include "engine/scene/Component.h"
#include "framework/IEventBehaviour.h"

namespace BenchEvents {

class WinCounter : public Engine::Component, public Tovik::IEventListener {
public:
    bool IsActive() override;
    void OnEventRaise(std::string_view gameEvent, const Tovik::EventParam& param) override;
    long hits = 0;
};

class LoseCounter : public Engine::Component, public Tovik::IEventListener {
public:
    bool IsActive() override;
    void OnEventRaise(std::string_view gameEvent, const Tovik::EventParam& param) override;
    long hits = 0;
};

// Registers both component classes by name: "WinCounter" and "LoseCounter".
void RegisterListeners();

} // namespace BenchEvents
