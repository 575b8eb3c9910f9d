/*
 * Keeps one module holder alive across scenes and publishes its modules through static handles.
 * Finders registered through AddModuleFinder run inside Awake, where each can hand its result back
 * through a setter, so a finder added after the holder woke waits for the next holder. Until a
 * setter has run, and again after ResetStatics, the getters answer null.
 */
#include "framework/ModuleController.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <vector>

namespace Tovik {

Engine::Ref<_TovikModules::CheatCode> ModuleController::s_CheatCode;
Engine::Ref<_TovikModules::IDebugMenu> ModuleController::s_DebugMenu;
Engine::Ref<_TovikModules::NotificationBehaviour> ModuleController::s_NotificationBehaviour;

namespace {
// Registrations, like the component registry's: kept for the process.
std::vector<ModuleController::ModuleFinder>& Finders() {
    static std::vector<ModuleController::ModuleFinder> finders;
    return finders;
}
} // namespace

_TovikModules::CheatCode* ModuleController::cheatCode() {
    return s_CheatCode.Get();
}

_TovikModules::IDebugMenu* ModuleController::debugMenu() {
    return s_DebugMenu.Get();
}

_TovikModules::NotificationBehaviour* ModuleController::notificationBehaviour() {
    return s_NotificationBehaviour.Get();
}

// The finder list is left alone, so the next holder to wake can fill the handles again.
void ModuleController::ResetStatics() {
    s_Instance.Reset();
    s_CheatCode.Reset();
    s_DebugMenu.Reset();
    s_NotificationBehaviour.Reset();
}

void ModuleController::AddModuleFinder(ModuleFinder finder) {
    // Null and already listed finders are dropped, so registering the same module twice does not
    // make it search twice.
    if (finder && std::find(Finders().begin(), Finders().end(), finder) == Finders().end()) {
        Finders().push_back(finder);
    }
}

void ModuleController::SetCheatCode(Engine::Ref<_TovikModules::CheatCode> menu,
                                    Engine::Ref<_TovikModules::IDebugMenu> entries) {
    s_CheatCode = std::move(menu);
    s_DebugMenu = std::move(entries);
}

void ModuleController::SetNotificationBehaviour(Engine::Ref<_TovikModules::NotificationBehaviour> notifications) {
    s_NotificationBehaviour = std::move(notifications);
}

void ModuleController::Awake() {
    Engine::World& world = Engine::World::Get();
    // A second holder leaves before any finder runs, which keeps the published handles on the
    // first holder's modules. Nothing may touch this object after DestroyImmediate, hence the
    // return.
    if (ModuleController* live = s_Instance.Get(); live && live != this) {
        world.DestroyImmediate(&gameObject());
        return;
    }
    s_Instance = Engine::Ref<ModuleController>(this);
    world.DontDestroyOnLoad(gameObject());
    // A finder must not call AddModuleFinder from here, since growing the vector would invalidate
    // this loop's iterators.
    for (ModuleFinder find : Finders()) {
        find(*this);
    }
    Engine::Application::SetTargetFrameRate(60);
    ApplyLogFilter();
}

void ModuleController::ApplyLogFilter() {
    using Engine::PlayerPrefs;
    // A missing key counts as off, and so does any stored value other than 1, such as 2.
    const bool switchedOn = PlayerPrefs::HasKey(LOG_ENABLED_KEY) && PlayerPrefs::GetInt(LOG_ENABLED_KEY) == 1;
    const bool everything = switchedOn || Engine::Application::IsEditor();
    Engine::Debug::SetFilterLogType(everything ? Engine::LogType::Log : Engine::LogType::Warning);
}

} // namespace Tovik
