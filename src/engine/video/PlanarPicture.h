#pragma once
// Decoded pictures reduced to the one layout the screen takes: 8-bit 4:2:0 planes. One thread
// at a time.
#include "engine/video/FfmpegHandles.h"

namespace Engine::Decoding {

using Ffmpeg::FramePtr;
using Ffmpeg::ScalerPtr;

// Whether a picture of this pixel format is already 8-bit 4:2:0 planes.
bool IsPlanar420(int format);

class PlanarPicture {
public:
    // Leaves `picture` as 8-bit 4:2:0 planes, converting it once where it is not; false, with
    // `picture` blank, when it cannot be converted.
    bool Reduce(AVFrame* picture);

private:
    ScalerPtr m_Scaler;
};

} // namespace Engine::Decoding
