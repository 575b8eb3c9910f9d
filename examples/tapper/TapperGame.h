#pragma once
// Tapper's level: one target at a time appears at a seeded random place and shrinks; a tap
// before it vanishes is a hit, one that vanishes untapped a miss. The level is won after
// "tapper.hits_to_win" hits (5 unless the title's build.json says otherwise) and lost after
// three misses, through the framework's level loop. Sits under the event controller, which
// hands it the level's start and end. Main thread only.
#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tapper {

class TapperGame : public Tovik::_BaseBehaviour, public Tovik::IEventListener {
public:
    static constexpr std::string_view HITS_SETTING = "tapper.hits_to_win";
    static constexpr int MISSES_TO_LOSE = 3;

    Engine::Ref<Engine::GameObject> target;
    Engine::Ref<Engine::Text> txtScore;
    float lifetime = 1.6f;   // seconds from appearing to vanishing
    float gap = 0.4f;        // seconds between one target and the next
    float startScale = 1.4f; // the target's scale as it appears

    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const Tovik::EventParam& param) override;
    void Update() override;
    // The target's collider was pressed.
    void OnTargetTapped();

    int Hits() const { return m_Hits; }
    int Misses() const { return m_Misses; }

    BOOST_DESCRIBE_CLASS(TapperGame, (), (target, txtScore, lifetime, gap, startScale), (), ())

private:
    void Spawn();
    void Retire();
    void ShowScore();

    bool m_Playing = false;
    bool m_WinPending = false;
    int m_HitsToWin = 5;
    int m_Hits = 0;
    int m_Misses = 0;
    float m_Age = 0;  // of the target on screen
    float m_Wait = 0; // until the next one
};

} // namespace Tapper
