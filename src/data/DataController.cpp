/*
 * Carries one PlayerSecret record from the secure store into the pool at awake, and back to the
 * store whenever SaveData runs. The store is reached through a function pointer, so
 * SetSecureStoreSource must have been called before BehaviourAwake for stored data to be found.
 * Without a store the run still goes on: loading keeps the pool's record and saving returns early,
 * each with a logged error. The save event, a pause and quitting lead to the same SaveData.
 */
#include "data/DataController.h"

#include "data/Game.h"
#include "data/IDataService.h"
#include "data/PlayerSecret.h"
#include "data/StringCipher.h"
#include "data/UnreadableValues.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"

#include <stdexcept>

namespace Tovik {
namespace {

// Handed out by reference, so that SetSecureStoreSource writes the same slot SecureStore reads.
DataController::SecureStoreSource& Source() {
    static DataController::SecureStoreSource source = nullptr;
    return source;
}

// A source that was not set and a source that answers null look the same to callers, who need a
// single null test.
IDataService* SecureStore() {
    return Source() ? Source()() : nullptr;
}

} // namespace

void DataController::SetSecureStoreSource(SecureStoreSource source) {
    Source() = source;
}

void DataController::LocateController() {
    Controllers::Add<DataController>(this);
}

void DataController::BehaviourAwake() {
    Pool::Set<GameConfig>(m_GameConfig.Shared());
    m_GameData = Pool::Get<Tovik::Game>();
    LoadData();
}

void DataController::LoadData() {
    IDataService* secure = SecureStore();
    Engine::Ref<PlayerSecret> current = Pool::Get<PlayerSecret>();
    // A copy of the pool's record, which stays the result when there is no store.
    PlayerSecret loaded = *current;
    if (!secure) {
        Engine::Debug::LogError(
            "DataController: no services hub in the scene; the player data is not loaded");
    } else {
        try {
            // Only std::invalid_argument is handled here; any other exception leaves LoadData
            // before the pool is given a record.
            loaded = secure->GetObject<PlayerSecret>(PLAYER_DATA_KEY, *current);
        } catch (const std::invalid_argument& e) {
            // Kept aside, enciphered as it was stored, before the next save writes over it.
            std::filesystem::path kept = UnreadableValues::Keep(
                PLAYER_DATA_KEY, StringCipher::EncryptMarked(secure->GetObjectJson(PLAYER_DATA_KEY)));
            Engine::Debug::LogError(
                std::string("DataController: the stored \"") + std::string(PLAYER_DATA_KEY) +
                "\" is not player data (" + e.what() + "); starting from a fresh record" +
                (kept.empty() ? std::string(" (it could not be kept aside)") : "; kept in " + kept.string()));
            loaded = PlayerSecret{};
        }
    }
    Pool::Set<PlayerSecret>(std::make_shared<PlayerSecret>(std::move(loaded)));
    m_PlayerSecret = Pool::Get<PlayerSecret>();
    // Stamped after the load, or the version read from the store would replace the running one.
    m_PlayerSecret->lastVersion = Engine::Application::Version();
    Engine::Debug::Log("Application.version " + Engine::Application::Version());
}

void DataController::BehaviourStart() {
    EventController::RaiseEvent(EventList::NONE, {});
    Engine::Ref<GameConfig> gameConfig = Config();
    // A missing configuration or a missing emptyConfig is logged as 0.
    int configData = gameConfig && gameConfig->emptyConfig ? gameConfig->emptyConfig->configData : 0;
    Engine::Debug::Log("emptyConfig : " + std::to_string(configData));
}

void DataController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::SAVE_DATA) {
        SaveData();
    }
}

void DataController::BehaviourPauseApp(bool pause) {
    if (pause) {
        SaveData();
    }
}

void DataController::BehaviourQuitApp() {
    SaveData();
}

void DataController::SaveData() {
    // The pool's game data: the A/B controller may have registered a new record since creation.
    Engine::Ref<Tovik::Game> game = Game();
    // Leaves before the store is touched, so a debug reset is not undone by the save on pause or
    // quit.
    if (game && game->isDebugReset) {
        return;
    }
    IDataService* secure = SecureStore();
    if (!secure) {
        Engine::Debug::LogError("DataController: no services hub in the scene; the player data is not saved");
        return;
    }
    Engine::Ref<PlayerSecret> player = PlayerData();
    // Must come before SetObject, so that the new play time is part of the record handed over.
    player->SaveLastPlayTime();
    secure->SetObject(PLAYER_DATA_KEY, *player);
    secure->Save();
}

} // namespace Tovik
