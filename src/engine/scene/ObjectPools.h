#pragma once
// Templates and their pools. A template is a scene object to copy: one in a scene, or a fragment
// under assets/ ("resources/coin.json") loaded once and kept switched off, out of every scene
// change. A pool keeps the copies of one template that were given back (switched off, where
// they were) and hands them out again before it makes new ones. One set per world. Main thread
// only.
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

class ObjectPool {
public:
    explicit ObjectPool(GameObject& tpl) : m_Template(&tpl) {}

    // A copy given back before, switched on again (and moved under `parent` when one is named),
    // or a new one; null when the template is gone.
    GameObject* Take(GameObject* parent = nullptr);
    // Switches the copy off and keeps it for the next Take.
    void Return(GameObject& instance);
    // Makes `count` copies now and keeps them switched off.
    void Prewarm(int count);
    size_t IdleCount() const;
    GameObject* Template() const { return m_Template.Get(); }

private:
    friend class ObjectPools;
    Ref<GameObject> m_Template;
    std::vector<Ref<GameObject>> m_Idle;
};

class ObjectPools {
public:
    ObjectPools();
    ~ObjectPools();
    static ObjectPools& Current();

    // The fragment at `assetPath`, built once under a switched-off keeper; null, with one error
    // line naming the path and the reason, when it cannot be read or built.
    GameObject* Template(std::string_view assetPath);
    ObjectPool* Find(const GameObject& tpl);
    // The template's pool, made now when it has none (with `prewarm` copies).
    ObjectPool& For(GameObject& tpl, int prewarm = 0);
    // The pool that made `instance`, or null.
    ObjectPool* PoolOf(const GameObject& instance);

private:
    friend class ObjectPool;
    GameObject& Keeper();
    void Adopt(ObjectPool& pool, GameObject& instance) { m_Owner[instance.GetInstanceID()] = &pool; }

    std::unordered_map<int64_t, std::unique_ptr<ObjectPool>> m_Pools; // by template instance number
    std::unordered_map<int64_t, ObjectPool*> m_Owner;                 // by copy instance number
    std::map<std::string, Ref<GameObject>, std::less<>> m_Templates;
    Ref<GameObject> m_Keeper;
};

} // namespace Engine
