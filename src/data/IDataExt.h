#pragma once
// The shared accessors of the components, for the data records: each call looks again.
// The services hub, the gameplay group and the UI group join these with their classes.
#include "data/IData.h"
#include "engine/core/Object.h"

namespace Tovik {

struct Game;
struct PlayerSecret;
class GameConfig;
class ServicesController;

class IDataExt {
public:
    static Engine::Ref<ServicesController> Services(const IData& data);
    static Engine::Ref<Tovik::Game> Game(const IData& data);
    static Engine::Ref<PlayerSecret> PlayerData(const IData& data);
    static Engine::Ref<GameConfig> Config(const IData& data);
};

} // namespace Tovik
