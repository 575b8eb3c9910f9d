#pragma once
// The shared accessors of the components, for the data records: each call looks again.
// The services hub, the gameplay group and the UI group join these with their classes.
#include "data/IData.h"

#include <memory>

namespace Tovik {

struct Game;
struct PlayerSecret;
class GameConfig;
class ServicesController;

class IDataExt {
public:
    static std::shared_ptr<ServicesController> Services(const IData& data);
    static std::shared_ptr<Tovik::Game> Game(const IData& data);
    static std::shared_ptr<PlayerSecret> PlayerData(const IData& data);
    static std::shared_ptr<GameConfig> Config(const IData& data);
};

} // namespace Tovik
