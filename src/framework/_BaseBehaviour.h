#pragma once
// Components that reach the shared objects through typed accessors; nothing is cached here,
// each call looks again.
#include "framework/BaseBehaviour.h"

#include <memory>

namespace Tovik {

class GameConfig;
class ServicesController;
struct Game;
struct PlayerSecret;

class _BaseBehaviour : public BaseBehaviour {
protected:
    // The services hub, the gameplay group and the UI group join these with their classes.
    // Null before the services hub has registered.
    static std::shared_ptr<ServicesController> Services();
    static std::shared_ptr<Tovik::Game> Game();
    static std::shared_ptr<PlayerSecret> PlayerData();
    static std::shared_ptr<GameConfig> Config();
};

} // namespace Tovik
