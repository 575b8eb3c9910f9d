#pragma once
// Registers the engine's own component classes (camera, sprites, particles, the UI toolkit) so
// scene files can name them. Safe to call more than once.
namespace Engine {

void RegisterEngineComponents();

} // namespace Engine
