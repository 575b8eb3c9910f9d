#pragma once
// Components that reach the shared objects through typed accessors; nothing is cached here,
// each call looks again.
#include "framework/BaseBehaviour.h"

namespace Tovik {

class GameConfig;
class GamePlayGroup;
class ServicesController;
class UIGroup;
struct Game;
struct PlayerSecret;

class _BaseBehaviour : public BaseBehaviour {
protected:
    // Null before the services hub has registered.
    static Engine::Ref<ServicesController> Services();
    static Engine::Ref<Tovik::Game> Game();
    static Engine::Ref<PlayerSecret> PlayerData();
    static Engine::Ref<GameConfig> Config();
    // The pooled gameplay and UI groups; null until they have registered.
    static Engine::Ref<GamePlayGroup> GamePlay();
    static Engine::Ref<UIGroup> UI();
};

} // namespace Tovik
