#pragma once
// Components that reach the shared objects through typed accessors; nothing is cached here,
// each call looks again.
#include "framework/BaseBehaviour.h"

#include <memory>

namespace Tovik {

class GameConfig;

class _BaseBehaviour : public BaseBehaviour {
protected:
    static std::shared_ptr<GameConfig> Config();
};

} // namespace Tovik
