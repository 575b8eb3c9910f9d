#pragma once
// Scene objects made from templates through a pool per template: set a pool up, take copies
// (optionally placed as the template is), give them back. A template is a scene object, or a
// fragment under assets/ that ObjectPools::Template loads. Main thread only.
#include "engine/scene/GameObject.h"

namespace Tovik {

class BlueprintHelper {
public:
    // Makes the template's pool; a missing template is one line, "blueprint is null".
    static void SetUpBlueprint(Engine::GameObject* blueprint);
    static void SetUpBlueprint(Engine::GameObject* blueprint, int initNumber);

    // A copy from the template's pool (made on first use); null, with "blueprint is null", for
    // a missing template.
    static Engine::GameObject* Clone(Engine::GameObject* blueprint);
    static Engine::GameObject* Clone(Engine::GameObject* blueprint, Engine::GameObject* parent);
    template <typename T> static T* Clone(Engine::GameObject* blueprint) {
        Engine::GameObject* copy = Clone(blueprint);
        return copy ? copy->GetComponent<T>() : nullptr;
    }
    // A copy at the template's world position and rotation.
    static Engine::GameObject* CloneTransform(Engine::GameObject* blueprint);
    // A copy under the template's parent with its world position, rotation, local scale,
    // anchored position and size as the template has them now.
    static Engine::GameObject* CloneRectTransform(Engine::GameObject* blueprint);
    // A copy whose sprite renderer shows the template's sprite.
    static Engine::GameObject* CloneRenderer(Engine::GameObject* blueprint);

    // Gives a copy back to its pool; an object no pool made is destroyed, with a warning.
    static void Destroy(Engine::GameObject* obj);
};

} // namespace Tovik
