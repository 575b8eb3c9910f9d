/*
 * Passes a decoded picture's three plane pointers and pitches to the renderer without copying
 * pixels here, turning a failed picture away first.
 */
#include "engine/video/PictureUpload.h"

namespace Engine {

bool UploadPicture(IRenderer& renderer, TextureHandle texture, const VideoFrame& picture) {
    if (picture.failed) {
        return false;
    }
    PlanarImage image;
    for (int plane = 0; plane < 3; ++plane) {
        image.planes[plane] = picture.planes[plane];
        image.pitches[plane] = picture.pitches[plane];
    }
    return renderer.UpdatePlanarTexture(texture, image);
}

} // namespace Engine
