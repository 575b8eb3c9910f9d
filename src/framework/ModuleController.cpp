#include "framework/ModuleController.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/World.h"

namespace Tovik {

void ModuleController::Awake() {
    Engine::World& world = Engine::World::Get();
    if (ModuleController* live = s_Instance.Get(); live && live != this) {
        world.DestroyImmediate(&gameObject());
        return;
    }
    s_Instance = Engine::Ref<ModuleController>(this);
    world.DontDestroyOnLoad(gameObject());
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
