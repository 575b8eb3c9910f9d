#pragma once
// The persistent holder of the framework's cross-scene modules. The first one lives for the
// whole run; one arriving with a later scene removes itself at once.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"

#include <string_view>

namespace _TovikModules {
class CheatCode;
class NotificationBehaviour;
} // namespace _TovikModules

namespace Tovik {

class ModuleController : public Engine::Component {
public:
    static constexpr std::string_view LOG_ENABLED_KEY = "vantelLogger.logEnabled";

    static ModuleController* Instance() { return s_Instance.Get(); }
    // The first of each found on the holder or below it (switched-off ones included) when the
    // holder woke; null when it has none or it is gone.
    static _TovikModules::CheatCode* cheatCode();
    static _TovikModules::NotificationBehaviour* notificationBehaviour();
    static void ResetStatics();

    // The log filter: everything when the stored debug switch is exactly 1 or inside the
    // editor, warnings and above otherwise.
    static void ApplyLogFilter();

    void Awake() override;

private:
    static inline Engine::Ref<ModuleController> s_Instance;
    static Engine::Ref<_TovikModules::CheatCode> s_CheatCode;
    static Engine::Ref<_TovikModules::NotificationBehaviour> s_NotificationBehaviour;
};

} // namespace Tovik
