#pragma once
// Components that reach the shared objects through typed accessors; nothing is cached here,
// each call looks again.
#include "framework/BaseBehaviour.h"

namespace Tovik {

class GameConfig;
class ServicesController;
struct Game;
struct PlayerSecret;

class _BaseBehaviour : public BaseBehaviour {
protected:
    // The services hub, the gameplay group and the UI group join these with their classes.
    // Null before the services hub has registered.
    static Engine::Ref<ServicesController> Services();
    static Engine::Ref<Tovik::Game> Game();
    static Engine::Ref<PlayerSecret> PlayerData();
    static Engine::Ref<GameConfig> Config();
};

} // namespace Tovik
