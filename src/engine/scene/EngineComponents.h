#pragma once
// Registers the engine core's component classes (camera, sprites, particles, colliders, the UI
// toolkit) so scene files can name them; the video player registers with its own module
// (engine/video/VideoComponents.h). Safe to call more than once.
namespace Engine {

void RegisterEngineComponents();

} // namespace Engine
