/*
 * Ties the string "VideoPlayer" to the player class in the component registry.
 */
#include "engine/video/VideoComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/video/VideoPlayer.h"

namespace Engine {

void RegisterVideoComponents() {
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer");
}

} // namespace Engine
