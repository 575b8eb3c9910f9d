#include "framework/ModuleController.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/scene/World.h"
// The holder refers to these higher modules by design; only this file knows them.
#include "debug/CheatCode.h"
#include "services/notifications/NotificationBehaviour.h"

namespace Tovik {

Engine::Ref<_TovikModules::CheatCode> ModuleController::s_CheatCode;
Engine::Ref<_TovikModules::NotificationBehaviour> ModuleController::s_NotificationBehaviour;

_TovikModules::CheatCode* ModuleController::cheatCode() {
    return s_CheatCode.Get();
}

_TovikModules::NotificationBehaviour* ModuleController::notificationBehaviour() {
    return s_NotificationBehaviour.Get();
}

void ModuleController::ResetStatics() {
    s_Instance.Reset();
    s_CheatCode.Reset();
    s_NotificationBehaviour.Reset();
}

void ModuleController::Awake() {
    Engine::World& world = Engine::World::Get();
    if (ModuleController* live = s_Instance.Get(); live && live != this) {
        world.DestroyImmediate(&gameObject());
        return;
    }
    s_Instance = Engine::Ref<ModuleController>(this);
    world.DontDestroyOnLoad(gameObject());
    s_CheatCode = Engine::Ref<_TovikModules::CheatCode>(
        gameObject().GetComponentInChildren<_TovikModules::CheatCode>(true));
    s_NotificationBehaviour = Engine::Ref<_TovikModules::NotificationBehaviour>(
        gameObject().GetComponentInChildren<_TovikModules::NotificationBehaviour>(true));
    Engine::Application::SetTargetFrameRate(60);
    ApplyLogFilter();
}

void ModuleController::ApplyLogFilter() {
    using Engine::PlayerPrefs;
    const bool switchedOn = PlayerPrefs::HasKey(LOG_ENABLED_KEY) && PlayerPrefs::GetInt(LOG_ENABLED_KEY) == 1;
    const bool everything = switchedOn || Engine::Application::IsEditor();
    Engine::Debug::SetFilterLogType(everything ? Engine::LogType::Log : Engine::LogType::Warning);
}

} // namespace Tovik
