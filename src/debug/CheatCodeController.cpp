/*
 * Adds the game's own entries to the debug menu and lets the arrow keys step the level on
 * non-mobile platforms. BehaviourStart needs the menu to exist already; it registers the entries
 * once and attaches listeners that add the game record's fields at each opening and report state
 * changes as tracking events. Handlers look up the game, player and services records when they
 * run, then change data and raise game events so that other modules react.
 */
#include "debug/CheatCodeController.h"

#include "data/DataController.h"
#include "data/Game.h"
#include "data/IDataService.h"
#include "data/PlayerSecret.h"
#include "debug/CheatCode.h"
#include "debug/ServiceFaultEntries.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/gui/Gui.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/ModuleController.h"
#include "game/GamePlayGroup.h"
#include "game/TrackingEvent.h"
#include "services/ServicesController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace Tovik {

using _TovikModules::CheatCode;
using _TovikModules::CheatCodeParam;
using _TovikModules::InputParam;
using _TovikModules::ShowCheatCodeState;

void CheatCodeController::LocateController() {
    Controllers::Add<CheatCodeController>(this);
}

void CheatCodeController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) {
        Engine::Debug::Log("event none");
    }
}

// Trims spaces, takes one optional sign and then accepts digits only: " -3 " gives -3, while
// "1.5", "+-5" and empty text give nullopt. Values too large for int saturate, so "99999999999"
// gives INT_MAX.
std::optional<int> CheatCodeController::ParseLevel(std::string_view text) {
    // isspace is undefined for negative values, hence the cast to unsigned char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    // This check must come before from_chars, which would take a second minus sign and stop
    // quietly at a letter, as its end pointer is ignored.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Digits only from here: out of range can only mean too large, which saturates.
    int64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    (void)end;
    // On overflow from_chars leaves magnitude at 0, so the error code has to be tested as well as
    // the size.
    if (ec == std::errc::result_out_of_range || magnitude > INT_MAX) {
        return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Adds in 64 bits so that INT_MAX plus 1 cannot overflow, then clamps: level 1 stepped down stays
// 1, and -3 stepped either way becomes 1.
int CheatCodeController::StepLevel(int level, int step) {
    const int64_t next = static_cast<int64_t>(level) + step;
    return static_cast<int>(std::clamp<int64_t>(next, 1, INT_MAX));
}

void CheatCodeController::BehaviourStart() {
    CheatCode* menu = ModuleController::cheatCode();
    if (!menu) {
        Engine::Debug::LogWarning(
            "CheatCodeController: no debug menu under the module holder; no game entries");
        return;
    }
    // Must stay below the null check, because AddEntries dereferences the menu without testing it.
    AddEntries();
    _TovikModules::AddServiceFaultEntries(*menu);

    Engine::Ref<CheatCode> handle(menu);
    // If there is no game record at this opening, registration logs a warning and adds nothing.
    // Each successful field edit raises APPLY_AB_TEST.
    menu->onCheatCodeOpen.AddListener([handle] {
        if (CheatCode* m = handle.Get()) {
            // The record current at this opening; a press after it was replaced changes nothing.
            m->AddCheatCodeFromObject(
                "Game", Game(), [] { EventController::RaiseEvent(EventList::GamePlay::APPLY_AB_TEST); });
        }
    });
    menu->onCheatCodeStateChange.AddListener([handle] {
        CheatCode* m = handle.Get();
        Engine::Ref<ServicesController> hub = Services();
        if (!m || !hub) {
            return;
        }
        // Hiding the menu sends nothing. When the gesture opens the list directly, without the
        // prompt, only the unlock event is sent.
        if (m->showCheatCodeState() == ShowCheatCodeState::ShowPasswordInput) {
            hub->PushEvent(TrackingEvent::OpenCheat());
        } else if (m->showCheatCodeState() == ShowCheatCodeState::ShowCheatCode) {
            hub->PushEvent(TrackingEvent::UnlockCheat());
        }
    });
}

void CheatCodeController::AddEntries() {
    CheatCode& menu = *ModuleController::cheatCode();
    menu.AddCheatCodeButton("RESET Player Data!!!!!", [](CheatCodeParam&) {
        if (Engine::Ref<Tovik::Game> game = Game()) {
            game->isDebugReset = true;
        }
        // Clears every stored preference, including the log settings that the menu itself saves
        // there.
        Engine::PlayerPrefs::DeleteAll();
        // Written now: no save at quit writes anything while the reset is set.
        Engine::PlayerPrefs::Save();
        Engine::Application::Quit();
    });
    menu.AddCheatCodeButton("RESET Player Data but same AB test", [](CheatCodeParam&) {
        if (Engine::Ref<Tovik::Game> game = Game()) {
            game->isDebugReset = true;
        }
        Engine::Ref<ServicesController> hub = Services();
        // A missing hub and a hub without this service both end in the error branch. Only the
        // player data key is blanked; other keys in the service and the preferences are left
        // alone.
        if (IDataService* secure = hub ? hub->DataSecure() : nullptr) {
            secure->SetString(DataController::PLAYER_DATA_KEY, "");
            secure->Save();
        } else {
            Engine::Debug::LogError("RESET Player Data but same AB test: no services hub; nothing was reset");
        }
        Engine::Application::Quit();
    });
    // Used only to fill in the field's starting text, 1 without a player. The handler fetches the
    // record again, as it may be a different one by then.
    const Engine::Ref<PlayerSecret> player = PlayerData();
    menu.AddCheatCodeButtonWithInput(
        "Set Level",
        [](CheatCodeParam& self) {
            const std::string text =
                self.inputParams.empty() || !self.inputParams[0] ? "" : self.inputParams[0]->value;
            Engine::Ref<PlayerSecret> data = PlayerData();
            const std::optional<int> level = ParseLevel(text);
            if (!level || !data) {
                Engine::Debug::LogError("Set Level: '" + text + "' is not a whole number; the level stays");
                return;
            }
            // Set before NEW_GAME is raised, so listeners already see the new level.
            data->level = *level;
            EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
        },
        {std::make_shared<InputParam>(std::string(), player ? player->level : 1)});
    menu.AddCheatCodeButton("Set LEVEL_WIN", [](CheatCodeParam&) {
        EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN);
    });
    menu.AddCheatCodeButton("Set LEVEL_LOSE", [](CheatCodeParam&) {
        EventController::RaiseEvent(EventList::GamePlay::LEVEL_LOSE);
    });
}

// Right wins if both arrows go down in the same frame.
void CheatCodeController::BehaviourUpdate(float) {
    // Keys typed into a debug text field are not the game's.
    if (Engine::Application::IsMobilePlatform() || Engine::Gui::WantsKeyboard()) {
        return;
    }
    const bool right = Engine::Input::GetKeyDown(Engine::KeyCode::RightArrow);
    const bool left = !right && Engine::Input::GetKeyDown(Engine::KeyCode::LeftArrow);
    if (!right && !left) {
        return;
    }
    Engine::Ref<PlayerSecret> data = PlayerData();
    Engine::Ref<GamePlayGroup> gamePlay = GamePlay();
    // After a win, the right arrow leaves the level as it is, while left still steps down.
    // NEW_GAME is raised in every case, even without player data.
    if (data && !(right && gamePlay && gamePlay->IsWin())) {
        data->level = StepLevel(data->level, right ? 1 : -1);
    }
    EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
}

} // namespace Tovik
