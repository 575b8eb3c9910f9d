/*
 * Finds an object by slash-separated path: the first live root matching the leading name is
 * chosen, and its FindPath handles the rest.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/GameObject.h"

namespace Engine {

GameObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    // Without a slash, the whole path is the name.
    std::string_view head = path.substr(0, slash);
    for (const auto& root : m_Roots) {
        if (!root->IsDestroyed() && root->GetName() == head) {
            if (slash == std::string_view::npos) {
                return root.get();
            }
            return root->FindPath(path.substr(slash + 1));
        }
    }
    return nullptr;
}

} // namespace Engine
