#pragma once
// Owns the player data (kept in the secure store under "PlayerData") and the game data of the
// run: loads the player data when created, shares both through the pool, and saves the player
// data at each level end, on a move to the background and on quit. Main thread only.
#include "engine/scene/AssetRef.h"
#include "framework/GameConfig.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

#include <memory>
#include <string_view>

namespace Tovik {

class IDataService;
struct Game;
struct PlayerSecret;

class DataController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventAwake,
                       public IEventStart,
                       public IEventPauseApp,
                       public IEventQuitApp {
public:
    static constexpr std::string_view PLAYER_DATA_KEY = "PlayerData";

    // Where the player data is kept: the services hub's secure store. The hub lives above the data
    // layer, so the services supply the lookup when they register; it answers null without a hub.
    using SecureStoreSource = IDataService* (*)();
    static void SetSecureStoreSource(SecureStoreSource source);

    // Scene data: the game configuration asset.
    Engine::AssetRef<GameConfig> m_GameConfig;

    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    // A stored record that is not the player data's JSON logs an error naming the key, is kept
    // aside and the run goes on with a fresh record.
    void LoadData();
    void SaveData();

    void BehaviourAwake() override;
    void BehaviourStart() override;
    void BehaviourPauseApp(bool pause) override;
    void BehaviourQuitApp() override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;

private:
    Engine::Ref<Tovik::Game> m_GameData;
    Engine::Ref<PlayerSecret> m_PlayerSecret;

    BOOST_DESCRIBE_CLASS(DataController, (), (m_GameConfig), (), ())
};

} // namespace Tovik
