#pragma once
// Scene changes by build index or name. A change unloads every object not marked persistent,
// then builds the new scene and wakes its objects; it happens at the end of the current frame.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Scene;

class SceneManager {
public:
    static void SetBuildScenes(std::vector<std::filesystem::path> files);
    static const std::vector<std::filesystem::path>& BuildScenes();

    static void LoadScene(int buildIndex);
    static void LoadScene(std::string_view name);
    static Scene* GetActiveScene();

    // A scene change that fails is reported here (the default logs the error).
    static void SetLoadErrorHandler(std::function<void(const std::string&)> handler);
    static void Reset();
};

} // namespace Engine
