#pragma once
// The shared accessors of the components, for the data records: each call looks again.
// The services hub, the gameplay group and the UI group join these with their classes.
#include "data/IData.h"
#include "engine/core/Object.h"
#include "framework/Controllers.h"

namespace Tovik {

struct Game;
struct PlayerSecret;
class GameConfig;
class ServicesController;

class IDataExt {
public:
    // Made where it is called: the hub's class lives above the data layer.
    template <typename T = ServicesController> static Engine::Ref<T> Services(const IData&) {
        return Controllers::Get<T>();
    }
    static Engine::Ref<Tovik::Game> Game(const IData& data);
    static Engine::Ref<PlayerSecret> PlayerData(const IData& data);
    static Engine::Ref<GameConfig> Config(const IData& data);
};

} // namespace Tovik
