#pragma once
// Deep clones of scene objects: the object, its children and their components with every
// described field, references into the cloned tree pointing at the copies, references outside it
// kept. Listeners added by code are not carried over. Main thread only.
#include "engine/scene/GameObject.h"

namespace Engine {

// A copy of `original` under `parent` (or at the active scene's root). It wakes as a loaded
// object does, once it is whole. A component class never registered is left out, with a warning.
GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);

} // namespace Engine
