#pragma once
// The game configuration asset (assets/config/*.json, named by the data controller's scene field).
#include "framework/BaseConfig.h"
#include "framework/Templates.h"

#include <boost/describe.hpp>
#include <memory>

namespace Tovik {

class GameConfig : public BaseConfig {
public:
    std::shared_ptr<_EmptyConfig> emptyConfig = std::make_shared<_EmptyConfig>();

    BOOST_DESCRIBE_CLASS(GameConfig, (), (emptyConfig), (), ())
};

} // namespace Tovik
