#pragma once
// The world's drawables and the pass that draws them through the main camera. One per world.
// Main thread only.
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

#include <vector>

namespace Engine {

class Camera;
class DrawList;
class WorldDrawable;

class SpriteSystem {
public:
    static SpriteSystem& Current();

    void Register(WorldDrawable& drawable);
    void Unregister(WorldDrawable& drawable);
    // Appends every enabled drawable to the list; nothing without a main camera.
    void Draw(DrawList& list);
    // The main camera, looked up again only once the one found before is gone or no longer main.
    Camera* MainCamera();

    // A world point as a draw-list point (reference pixels, origin top left).
    static Vector2 ToDrawPoint(const Camera& camera, Vector3 world);

private:
    std::vector<WorldDrawable*> m_Items;
    std::vector<WorldDrawable*> m_Order;
    Ref<Camera> m_Camera;
};

} // namespace Engine
