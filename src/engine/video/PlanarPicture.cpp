#include "engine/video/PlanarPicture.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace Engine::Decoding {
namespace {

// Rows padded so the scaler's vector code, which writes whole blocks, stays inside each one.
constexpr int ROW_ALIGN = 64;

} // namespace

bool IsPlanar420(int format) {
    // The full-range variant is the same layout; only the levels differ.
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool PlanarPicture::Reduce(AVFrame* picture) {
    if (IsPlanar420(picture->format)) {
        return true;
    }
    m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), picture->width,
                                        picture->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    FramePtr reduced(av_frame_alloc());
    reduced->format = AV_PIX_FMT_YUV420P;
    reduced->width = picture->width;
    reduced->height = picture->height;
    if (!m_Scaler || av_frame_get_buffer(reduced.get(), ROW_ALIGN) < 0) {
        av_frame_unref(picture);
        return false;
    }
    sws_scale(m_Scaler.get(), picture->data, picture->linesize, 0, picture->height, reduced->data,
              reduced->linesize);
    av_frame_copy_props(reduced.get(), picture);
    av_frame_unref(picture);
    av_frame_move_ref(picture, reduced.get());
    return true;
}

} // namespace Engine::Decoding
