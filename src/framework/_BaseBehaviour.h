#pragma once
// Components that reach the shared objects through typed accessors; nothing is cached here,
// each call looks again. The types live in folders above this one: each accessor is made where
// it is called, by code that includes the type it reads.
#include "framework/BaseBehaviour.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"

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
    template <typename T = ServicesController> static Engine::Ref<T> Services() { return Controllers::Get<T>(); }
    template <typename T = Tovik::Game> static Engine::Ref<T> Game() { return Pool::Get<T>(); }
    template <typename T = PlayerSecret> static Engine::Ref<T> PlayerData() { return Pool::Get<T>(); }
    template <typename T = GameConfig> static Engine::Ref<T> Config() { return Pool::Get<T>(); }
    // The pooled gameplay and UI groups; null until they have registered.
    template <typename T = GamePlayGroup> static Engine::Ref<T> GamePlay() { return Pool::Get<T>(); }
    template <typename T = UIGroup> static Engine::Ref<T> UI() { return Pool::Get<T>(); }
};

} // namespace Tovik
