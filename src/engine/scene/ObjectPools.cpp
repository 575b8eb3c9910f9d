/*
 * Loads template fragments and recycles copies of them. Template reads a fragment once and parks
 * it under an inactive keeper object; For gives a template its pool, and Take and Return move
 * copies out of and into that pool's idle list. New copies come from Instantiate and are recorded
 * by instance number, which is how PoolOf finds their pool. The set is reached through the current
 * World.
 */
#include "engine/scene/ObjectPools.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneFields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

#include <fstream>
#include <sstream>

namespace Engine {

GameObject* ObjectPool::Take(GameObject* parent) {
    // Works from the back, so the copy returned last goes out first. References whose object has
    // gone are dropped on the way.
    while (!m_Idle.empty()) {
        Ref<GameObject> idle = m_Idle.back();
        m_Idle.pop_back();
        if (GameObject* go = idle.Get()) {
            // With no parent given, a reused copy stays where it was when returned.
            if (parent && go->GetParent() != parent) {
                go->SetParent(parent);
            }
            go->SetActive(true);
            return go;
        }
    }
    GameObject* tpl = m_Template.Get();
    if (!tpl) {
        return nullptr;
    }
    GameObject& copy = Instantiate(*tpl, parent);
    // Instantiate carries over the template's own active flag, so a copy of a switched-off
    // template would otherwise come out inactive.
    copy.SetActive(true);
    ObjectPools::Current().Adopt(*this, copy);
    return &copy;
}

void ObjectPool::Return(GameObject& instance) {
    instance.SetActive(false);
    // A second Return of the same copy must not list it twice, or two Takes could hand out one
    // object.
    for (const auto& idle : m_Idle) {
        if (idle.Get() == &instance) {
            return;
        }
    }
    m_Idle.emplace_back(&instance);
}

void ObjectPool::Prewarm(int count) {
    GameObject* tpl = m_Template.Get();
    // A zero or negative count makes nothing.
    for (int i = 0; i < count && tpl; ++i) {
        GameObject& copy = Instantiate(*tpl);
        ObjectPools::Current().Adopt(*this, copy);
        Return(copy);
    }
}

size_t ObjectPool::IdleCount() const {
    size_t n = 0;
    for (const auto& idle : m_Idle) {
        // Idle copies destroyed since their return stay listed until Take drops them, so only live
        // references count.
        n += idle ? 1 : 0;
    }
    return n;
}

ObjectPools::ObjectPools() = default;
ObjectPools::~ObjectPools() = default;

ObjectPools& ObjectPools::Current() {
    return World::Get().Pools();
}

GameObject& ObjectPools::Keeper() {
    if (GameObject* keeper = m_Keeper.Get()) {
        return *keeper;
    }
    World& world = World::Get();
    GameObject& keeper = world.CreateGameObject("Templates");
    keeper.SetActive(false);
    world.DontDestroyOnLoad(keeper);
    m_Keeper = Ref<GameObject>(&keeper);
    return keeper;
}

GameObject* ObjectPools::Template(std::string_view assetPath) {
    // A remembered template whose object has since gone fails the second test and is loaded again.
    if (auto it = m_Templates.find(assetPath); it != m_Templates.end() && it->second) {
        return it->second.Get();
    }
    const std::string name(assetPath);
    const std::filesystem::path relative(name);
    bool inside = !name.empty() && !relative.is_absolute();
    // Any ".." part is refused, even in "a/../b", which would still end up inside the folder.
    for (const auto& part : relative) {
        inside = inside && part != "..";
    }
    if (!inside) {
        Debug::LogError("Template " + name + ": not a path inside the assets folder");
        return nullptr;
    }
    std::ifstream in(Assets::Root() / relative, std::ios::binary);
    if (!in) {
        Debug::LogError("Template " + name + ": cannot read " + (Assets::Root() / relative).string());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        GameObject& root = SceneLoader::LoadFragment(text.str(), name, Keeper());
        // Remembered only after a successful load, so a failed path is tried again on the next
        // call.
        m_Templates[name] = Ref<GameObject>(&root);
        return &root;
    } catch (const SceneLoadError& e) {
        Debug::LogError(std::string("Template ") + e.what());
        return nullptr;
    }
}

ObjectPool* ObjectPools::Find(const GameObject& tpl) {
    auto it = m_Pools.find(tpl.GetInstanceID());
    return it == m_Pools.end() ? nullptr : it->second.get();
}

ObjectPool& ObjectPools::For(GameObject& tpl, int prewarm) {
    ObjectPool* pool = Find(tpl);
    if (!pool) {
        pool = m_Pools.emplace(tpl.GetInstanceID(), std::make_unique<ObjectPool>(tpl)).first->second.get();
    }
    pool->Prewarm(prewarm);
    return *pool;
}

ObjectPool* ObjectPools::PoolOf(const GameObject& instance) {
    auto it = m_Owner.find(instance.GetInstanceID());
    return it == m_Owner.end() ? nullptr : it->second;
}

} // namespace Engine
