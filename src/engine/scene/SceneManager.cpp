/*
 * Resolves a build index or scene name to a file and queues the change of scene for the end of the
 * frame. The build list and the error handler sit in a SceneManagerState held by the current
 * Context. Both LoadScene overloads end in LoadNow, so until the frame ends GetActiveScene still
 * gives the old scene.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/scene/SceneFields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace Engine {
struct SceneManagerState {
    std::vector<std::filesystem::path> scenes;
    std::function<void(const std::string&)> onError;
};

TOVIK_ENGINE_STATE(SceneManagerState)

namespace {

SceneManagerState& State() {
    return Context::Current().Get<SceneManagerState>();
}

void LoadNow(const std::filesystem::path& file, int index) {
    // Captures the path by value, since the build list may be replaced before the frame ends.
    World::Get().RunAtEndOfFrame([file, index] {
        // The old scenes go first, so a failed load does not bring them back.
        World::Get().UnloadScenes();
        try {
            SceneLoader::LoadFile(file, index);
        } catch (const SceneLoadError& e) {
            if (State().onError) {
                State().onError(e.what());
            } else {
                Debug::LogError(e.what());
            }
        }
    });
}

} // namespace

void SceneManager::SetBuildScenes(std::vector<std::filesystem::path> files) {
    State().scenes = std::move(files);
}

const std::vector<std::filesystem::path>& SceneManager::BuildScenes() {
    return State().scenes;
}

void SceneManager::LoadScene(int buildIndex) {
    const auto& scenes = State().scenes;
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= scenes.size()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the build list");
        return;
    }
    LoadNow(scenes[static_cast<size_t>(buildIndex)], buildIndex);
}

void SceneManager::LoadScene(std::string_view name) {
    const auto& scenes = State().scenes;
    for (size_t i = 0; i < scenes.size(); ++i) {
        // Compares the name without folder or extension; the first match wins.
        if (scenes[i].stem() == name) {
            LoadNow(scenes[i], static_cast<int>(i));
            return;
        }
    }
    Debug::LogError("Scene '" + std::string(name) +
                    "' couldn't be loaded because it is not in the build list");
}

Scene* SceneManager::GetActiveScene() {
    return World::Get().ActiveScene();
}

void SceneManager::SetLoadErrorHandler(std::function<void(const std::string&)> handler) {
    State().onError = std::move(handler);
}

void SceneManager::Reset() {
    // Drops the error handler along with the build list.
    State() = SceneManagerState{};
}

} // namespace Engine
