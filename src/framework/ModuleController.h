#pragma once
// The persistent holder of the framework's cross-scene modules. The first one lives for the
// whole run; one arriving with a later scene removes itself at once.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"

#include <string_view>

namespace _TovikModules {
class CheatCode;
class IDebugMenu;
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
    // The same menu, seen as what a module may add to it.
    static _TovikModules::IDebugMenu* debugMenu();
    static _TovikModules::NotificationBehaviour* notificationBehaviour();
    static void ResetStatics();

    // The modules live in folders above this one, so those folders find them: each adds a finder
    // when it registers its components, and the holder runs every finder when it wakes.
    using ModuleFinder = void (*)(ModuleController& holder);
    static void AddModuleFinder(ModuleFinder finder);
    static void SetCheatCode(Engine::Ref<_TovikModules::CheatCode> menu, Engine::Ref<_TovikModules::IDebugMenu> entries);
    static void SetNotificationBehaviour(Engine::Ref<_TovikModules::NotificationBehaviour> notifications);

    // The log filter: everything when the stored debug switch is exactly 1 or inside the
    // editor, warnings and above otherwise.
    static void ApplyLogFilter();

    void Awake() override;

private:
    static inline Engine::Ref<ModuleController> s_Instance;
    static Engine::Ref<_TovikModules::CheatCode> s_CheatCode;
    static Engine::Ref<_TovikModules::IDebugMenu> s_DebugMenu;
    static Engine::Ref<_TovikModules::NotificationBehaviour> s_NotificationBehaviour;
};

} // namespace Tovik
