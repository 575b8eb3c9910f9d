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
    // Appends every enabled drawable that is not over the canvases to the list; nothing without a
    // main camera. Starts the frame's walk of those over the canvases.
    void Draw(DrawList& list);
    // Appends the drawables over the canvases not drawn yet whose sortingOrder is below `order`
    // (all that are left, without one), in draw order.
    void DrawOverCanvases(DrawList& list, const int* order);
    // The main camera, looked up again only once the one found before is gone or no longer main.
    Camera* MainCamera();

    // A world point as a draw-list point (reference pixels, origin top left).
    static Vector2 ToDrawPoint(const Camera& camera, Vector3 world);

private:
    std::vector<WorldDrawable*> m_Items;
    std::vector<WorldDrawable*> m_Order;
    size_t m_OverNext = 0; // the walk of m_Order for those over the canvases
    Camera* m_FrameCamera = nullptr;
    Ref<Camera> m_Camera;
};

} // namespace Engine
