#pragma once
// A decoded picture onto the screen: its planes handed as they are to a planar texture, which the
// renderer converts as it draws. What the player does with every new picture. Main thread only.
#include "engine/render/Renderer.h"
#include "engine/video/VideoDecoder.h"

namespace Engine {

// False when the texture is not a planar one of the renderer, or the picture failed.
bool UploadPicture(IRenderer& renderer, TextureHandle texture, const VideoFrame& picture);

} // namespace Engine
