/*
 * Deep-copies an object tree in two passes. CloneTree first builds each object and its registered
 * components, noting every original with its copy in the map and the component pairs in a list.
 * Instantiate then walks that list and copies the fields, using the map to redirect references.
 * Activation stays suspended across both passes.
 */
#include "engine/scene/Instantiate.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/scene/World.h"

#include <boost/core/demangle.hpp>
#include <utility>
#include <vector>

namespace Engine {
namespace {

using Pairs = std::vector<std::pair<const Component*, Component*>>;

GameObject& CloneTree(const GameObject& src, GameObject* parent, CloneMap& map, Pairs& pairs) {
    GameObject& go = World::Get().CreateGameObject(src.GetName(), parent);
    map.Add(src, go);
    go.SetTag(src.GetTag());
    go.transform() = src.transform();
    if (!src.activeSelf()) {
        go.SetActive(false);
    }
    for (const auto& c : src.Components()) {
        if (c->IsDestroyed()) {
            continue;
        }
        const Component& original = *c;
        // The reference makes typeid yield the component's runtime class, not Component, so the
        // lookup finds the derived class's entry.
        const ComponentRegistry::Entry* entry = ComponentRegistry::FindByType(typeid(original));
        if (!entry) {
            Debug::LogWarning("Instantiate " + src.Path() + ": " + boost::core::demangle(typeid(original).name()) +
                              " is no registered class and is left out of the copy");
            continue;
        }
        std::shared_ptr<Component> copy = entry->create();
        copy->SetName(c->GetName());
        go.Attach(copy);
        if (!c->IsEnabled()) {
            copy->SetEnabled(false);
        }
        map.Add(*c, *copy);
        // The fields wait: one may refer to an object later in the walk, which has no copy yet.
        pairs.emplace_back(c.get(), copy.get());
    }
    for (const auto& child : src.Children()) {
        if (!child->IsDestroyed()) {
            CloneTree(*child, &go, map, pairs);
        }
    }
    return go;
}

} // namespace

GameObject& Instantiate(const GameObject& original, GameObject* parent) {
    TOVIK_ASSERT_MAIN_THREAD("Instantiate");
    World& world = World::Get();
    CloneMap map;
    Pairs pairs;
    world.SuspendActivation();
    GameObject* copy = nullptr;
    try {
        copy = &CloneTree(original, parent, map, pairs);
        // Fields after the whole tree exists, so references inside it find their copies.
        for (const auto& [src, dst] : pairs) {
            // The lookup cannot come back null here, since CloneTree lists a pair only after
            // finding an entry for the same type.
            ComponentRegistry::FindByType(typeid(*src))->cloneFields(*dst, *src, map);
        }
    } catch (...) {
        if (copy) {
            world.DestroyImmediate(copy);
        }
        // Each suspension needs its resume, on the throwing path as well as the normal one.
        world.ResumeActivation();
        throw;
    }
    world.ResumeActivation();
    return *copy;
}

} // namespace Engine
