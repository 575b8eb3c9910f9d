/*
 * Hands out and takes back pooled scene objects, with the pools reached through
 * Engine::ObjectPools::Current(). The Clone variants all end in the two-argument Clone, which
 * takes an object from the template's pool; the specialised ones then copy placement or a sprite
 * onto it. Destroy asks the same pools which one an object belongs to, so the caller need not
 * remember the template.
 */
#include "util/BlueprintHelper.h"

#include "engine/core/Debug.h"
#include "engine/scene/ObjectPools.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace Tovik {
namespace {

constexpr const char* NULL_BLUEPRINT = "blueprint is null";

// The world rotation of `go` becomes `degrees`, whatever its parents turn.
void SetWorldRotation(Engine::GameObject& go, float degrees) {
    // Subtracting the parent's angle cancels what the parent adds: for a target of 90 under a
    // parent turned 30, the local angle becomes 60.
    const float parent = go.GetParent() ? go.GetParent()->transform().RotationZ() : 0.0f;
    go.transform().SetLocalRotationZ(degrees - parent);
}

} // namespace

void BlueprintHelper::SetUpBlueprint(Engine::GameObject* blueprint) {
    SetUpBlueprint(blueprint, 0);
}

void BlueprintHelper::SetUpBlueprint(Engine::GameObject* blueprint, int initNumber) {
    if (!blueprint) {
        Engine::Debug::Log(NULL_BLUEPRINT);
        return;
    }
    Engine::ObjectPools::Current().For(*blueprint, initNumber);
}

Engine::GameObject* BlueprintHelper::Clone(Engine::GameObject* blueprint) {
    return Clone(blueprint, nullptr);
}

Engine::GameObject* BlueprintHelper::Clone(Engine::GameObject* blueprint, Engine::GameObject* parent) {
    if (!blueprint) {
        Engine::Debug::Log(NULL_BLUEPRINT);
        return nullptr;
    }
    return Engine::ObjectPools::Current().For(*blueprint).Take(parent);
}

Engine::GameObject* BlueprintHelper::CloneTransform(Engine::GameObject* blueprint) {
    Engine::GameObject* copy = Clone(blueprint);
    // Clone has already logged a null template, and this check also keeps that null from being
    // dereferenced below.
    if (copy) {
        copy->transform().SetPosition(blueprint->transform().Position());
        SetWorldRotation(*copy, blueprint->transform().RotationZ());
    }
    return copy;
}

Engine::GameObject* BlueprintHelper::CloneRectTransform(Engine::GameObject* blueprint) {
    // Tested here as well as in Clone, because the template's parent is read before Clone runs.
    if (!blueprint) {
        Engine::Debug::Log(NULL_BLUEPRINT);
        return nullptr;
    }
    Engine::GameObject* copy = Clone(blueprint, blueprint->GetParent());
    if (!copy) {
        return nullptr;
    }
    // A copy handed out again takes the template's parent even when it had another.
    if (copy->GetParent() != blueprint->GetParent()) {
        copy->SetParent(blueprint->GetParent());
    }
    // Placement follows the parent check above because SetWorldRotation works against the parent
    // the copy has at that moment; a later change of parent would invalidate the local angle.
    copy->transform().SetPosition(blueprint->transform().Position());
    SetWorldRotation(*copy, blueprint->transform().RotationZ());
    copy->transform().SetLocalScale(blueprint->transform().localScale());
    auto* from = blueprint->GetComponent<Engine::RectTransform>();
    auto* to = copy->GetComponent<Engine::RectTransform>();
    if (from && to) {
        to->anchoredPosition = from->anchoredPosition;
        to->sizeDelta = from->sizeDelta;
    }
    return copy;
}

Engine::GameObject* BlueprintHelper::CloneRenderer(Engine::GameObject* blueprint) {
    Engine::GameObject* copy = Clone(blueprint);
    if (copy) {
        auto* from = blueprint->GetComponent<Engine::SpriteRenderer>();
        auto* to = copy->GetComponent<Engine::SpriteRenderer>();
        // If either side has no renderer, the copy is still returned, with its sprite untouched.
        if (from && to) {
            to->sprite = from->sprite;
        }
    }
    return copy;
}

// Null is ignored silently here, unlike in the clone calls, which log it.
void BlueprintHelper::Destroy(Engine::GameObject* obj) {
    if (!obj) {
        return;
    }
    if (Engine::ObjectPool* pool = Engine::ObjectPools::Current().PoolOf(*obj)) {
        pool->Return(*obj);
        return;
    }
    Engine::Debug::LogWarning("BlueprintHelper.Destroy: " + obj->Path() + " came from no pool: destroyed");
    Engine::Destroy(obj);
}

} // namespace Tovik
