#include "TapperGame.h"

#include "engine/core/Debug.h"
#include "engine/core/Random.h"
#include "engine/store/BuildSettings.h"
#include "engine/time/Time.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "game/GamePlayGroup.h"

#include <algorithm>
#include <string>

namespace Tapper {
namespace {

const bool s_Rules =
    Engine::BuildSettings::Declare(TapperGame::HITS_SETTING, Engine::SettingRule::WholeNumber(1, 1000));

// Inside the 1080x1920 reference at 100 pixels a unit, clear of the level label at the top and
// of the banner at the bottom.
constexpr float MIN_X = -4.4f, MAX_X = 4.4f;
constexpr float MIN_Y = -6.5f, MAX_Y = 6.0f;

} // namespace

namespace Play = Tovik::EventList::GamePlay;

void TapperGame::OnEventRaise(std::string_view gameEvent, const Tovik::EventParam&) {
    if (gameEvent == Play::NEW_GAME) {
        m_HitsToWin = std::stoi(Engine::BuildSettings::GetOr(HITS_SETTING, "5"));
        m_Hits = 0;
        m_Misses = 0;
        m_Playing = true;
        m_Wait = gap;
        Retire();
        ShowScore();
    } else if (gameEvent == Play::LEVEL_WIN || gameEvent == Play::LEVEL_LOSE) {
        // However the level ended (the debug menu may end it too), no target outlives it.
        m_Playing = false;
        Retire();
    }
}

void TapperGame::Update() {
    if (m_WinPending) {
        m_WinPending = false;
        // The gameplay group ends a won level, so the framework's win path runs as for any title.
        if (auto gamePlay = GamePlay()) {
            gamePlay->SetFinishPlay();
        } else {
            Tovik::EventController::RaiseEvent(Play::LEVEL_WIN);
        }
    }
    if (!m_Playing) {
        return;
    }
    const float dt = Engine::Time::DeltaTime();
    Engine::GameObject* shown = target.Get();
    if (shown && shown->activeSelf()) {
        m_Age += dt;
        const float left = std::max(0.0f, 1.0f - m_Age / lifetime);
        shown->transform().SetLocalScale(Engine::Vector3(startScale * left, startScale * left, 1));
        if (left <= 0) {
            ++m_Misses;
            Engine::Debug::Log("Tapper: miss " + std::to_string(m_Misses) + "/" + std::to_string(MISSES_TO_LOSE));
            Retire();
            ShowScore();
            if (m_Misses >= MISSES_TO_LOSE) {
                m_Playing = false;
                Tovik::EventController::RaiseEvent(Play::LEVEL_LOSE);
            }
        }
        return;
    }
    m_Wait -= dt;
    if (m_Wait <= 0) {
        Spawn();
    }
}

void TapperGame::OnTargetTapped() {
    Engine::GameObject* shown = target.Get();
    if (!m_Playing || !shown || !shown->activeSelf()) {
        return;
    }
    ++m_Hits;
    Engine::Debug::Log("Tapper: hit " + std::to_string(m_Hits) + "/" + std::to_string(m_HitsToWin));
    Retire();
    ShowScore();
    if (m_Hits >= m_HitsToWin) {
        m_Playing = false;
        // Not in this press: the win screen it would bring up could take the same press as a
        // tap on its button.
        m_WinPending = true;
    }
}

void TapperGame::Spawn() {
    Engine::GameObject* shown = target.Get();
    if (!shown) {
        Engine::Debug::LogError("TapperGame " + gameObject().Path() + ": target is not set; nothing to tap");
        m_Playing = false;
        return;
    }
    const float x = Engine::Random::Range(MIN_X, MAX_X);
    const float y = Engine::Random::Range(MIN_Y, MAX_Y);
    shown->transform().SetLocalPosition(Engine::Vector3(x, y, 0));
    shown->transform().SetLocalScale(Engine::Vector3(startScale, startScale, 1));
    shown->SetActive(true);
    m_Age = 0;
    // In the reference's pixels, origin top left: where a play script taps.
    Engine::Debug::Log("Tapper: target at " + std::to_string(static_cast<int>(540 + x * 100 + 0.5f)) + " " +
                       std::to_string(static_cast<int>(960 - y * 100 + 0.5f)));
}

void TapperGame::Retire() {
    if (Engine::GameObject* shown = target.Get()) {
        shown->SetActive(false);
    }
    m_Wait = gap;
}

void TapperGame::ShowScore() {
    if (Engine::Text* label = txtScore.Get()) {
        label->SetText("HITS " + std::to_string(m_Hits) + "/" + std::to_string(m_HitsToWin) + "   MISSES " +
                       std::to_string(m_Misses) + "/" + std::to_string(MISSES_TO_LOSE));
    }
}

} // namespace Tapper
