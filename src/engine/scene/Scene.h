/*
 * Describes one scene: its name, file path, build index and root objects. The root list is
 * readable by all but has no public way to change it; that is left to the friends World and
 * GameObject.
 */
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;

class Scene {
public:
    Scene(std::string name, std::filesystem::path path, int buildIndex)
        : m_Name(std::move(name)), m_Path(std::move(path)), m_BuildIndex(buildIndex) {}

    const std::string& Name() const { return m_Name; }
    const std::filesystem::path& Path() const { return m_Path; }
    int BuildIndex() const { return m_BuildIndex; }
    const std::vector<std::shared_ptr<GameObject>>& RootObjects() const { return m_Roots; }
    // "Root/Child/Grandchild"; the first match by name at each level.
    GameObject* Find(std::string_view path) const;

private:
    friend class World;
    friend class GameObject;
    std::string m_Name;
    std::filesystem::path m_Path;
    int m_BuildIndex;
    // Shared ownership of the roots; objects further down are held by their parents.
    std::vector<std::shared_ptr<GameObject>> m_Roots;
};

} // namespace Engine
