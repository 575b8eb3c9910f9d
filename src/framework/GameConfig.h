#pragma once
// The game configuration asset.
#include "framework/BaseConfig.h"
#include "framework/Templates.h"

#include <boost/describe.hpp>
#include <memory>

namespace Tovik {

class GameConfig : public BaseConfig {
public:
    std::shared_ptr<_EmptyConfig> emptyConfig = std::make_shared<_EmptyConfig>();
};

} // namespace Tovik
