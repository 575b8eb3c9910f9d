#pragma once
// Decoded pictures made ready for the cache: 8-bit 4:2:0 planes, the one layout the screen
// takes, in buffers of their own. One thread at a time.
#include "engine/video/FfmpegHandles.h"

namespace Engine::VideoDetail {

using Ffmpeg::FramePtr;
using Ffmpeg::ScalerPtr;

// Whether a picture of this pixel format is already 8-bit 4:2:0 planes.
bool IsPlanar420(int format);

class PlanarPicture {
public:
    // Leaves `picture` as 8-bit 4:2:0 planes in buffers of its own, converting it once where it
    // is not 4:2:0 already; false, with `picture` blank, when it cannot be. A decoder's buffers are
    // not kept: its pool keeps every buffer it ever lent, so holding them would cost the cache's
    // budget twice over once they are dropped.
    bool Reduce(AVFrame* picture);

private:
    ScalerPtr m_Scaler;
};

} // namespace Engine::VideoDetail
