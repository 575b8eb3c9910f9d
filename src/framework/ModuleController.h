#pragma once
// The persistent holder of the framework's cross-scene modules. The first one lives for the
// whole run; one arriving with a later scene removes itself at once.
#include "engine/Component.h"
#include "engine/Object.h"

#include <string_view>

namespace Tovik {

class ModuleController : public Engine::Component {
public:
    static constexpr std::string_view LOG_ENABLED_KEY = "vantelLogger.logEnabled";

    static ModuleController* Instance() { return s_Instance.Get(); }
    static void ResetStatics() { s_Instance.Reset(); }

    // The log filter: everything when the stored debug switch is exactly 1 or inside the
    // editor, warnings and above otherwise.
    static void ApplyLogFilter();

    void Awake() override;

private:
    static inline Engine::Ref<ModuleController> s_Instance;
};

} // namespace Tovik
