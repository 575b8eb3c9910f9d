#include "engine/video/PlanarPicture.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <sys/mman.h>

namespace Engine::VideoDetail {
namespace {

// Rows padded so the scaler's vector code, which writes whole blocks, stays inside each one.
constexpr int ROW_ALIGN = 64;

void Unmap(void* bytes, std::uint8_t* data) {
    munmap(data, reinterpret_cast<std::size_t>(bytes));
}

// Three planes in one mapping of their own: dropped, it goes back to the system at once, so what
// the cache holds is what the process holds, whichever thread made or dropped it.
bool MapPlanes(AVFrame* frame) {
    const int chromaWidth = (frame->width + 1) / 2;
    const int chromaHeight = (frame->height + 1) / 2;
    const int pitches[3] = {FFALIGN(frame->width, ROW_ALIGN), FFALIGN(chromaWidth, ROW_ALIGN),
                            FFALIGN(chromaWidth, ROW_ALIGN)};
    const std::size_t sizes[3] = {std::size_t(pitches[0]) * frame->height, std::size_t(pitches[1]) * chromaHeight,
                                  std::size_t(pitches[2]) * chromaHeight};
    // Slack after the last row, for vector code reading whole blocks.
    const std::size_t bytes = sizes[0] + sizes[1] + sizes[2] + ROW_ALIGN;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    auto* data = static_cast<std::uint8_t*>(mapped);
    frame->buf[0] = av_buffer_create(data, bytes, Unmap, reinterpret_cast<void*>(bytes), 0);
    if (!frame->buf[0]) {
        munmap(mapped, bytes);
        return false;
    }
    std::size_t offset = 0;
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = data + offset;
        frame->linesize[plane] = pitches[plane];
        offset += sizes[plane];
    }
    return true;
}

} // namespace

bool IsPlanar420(int format) {
    // The full-range variant is the same layout; only the levels differ.
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool PlanarPicture::Reduce(AVFrame* picture) {
    FramePtr kept(av_frame_alloc());
    kept->width = picture->width;
    kept->height = picture->height;
    const bool planar = IsPlanar420(picture->format);
    kept->format = planar ? picture->format : AV_PIX_FMT_YUV420P;
    if (!planar) {
        m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), picture->width, picture->height,
                                            static_cast<AVPixelFormat>(picture->format), picture->width,
                                            picture->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                            nullptr, nullptr));
    }
    if ((!planar && !m_Scaler) || !MapPlanes(kept.get())) {
        av_frame_unref(picture);
        return false;
    }
    if (planar) {
        av_frame_copy(kept.get(), picture);
    } else {
        sws_scale(m_Scaler.get(), picture->data, picture->linesize, 0, picture->height, kept->data,
                  kept->linesize);
    }
    av_frame_copy_props(kept.get(), picture);
    av_frame_unref(picture);
    av_frame_move_ref(picture, kept.get());
    return true;
}

} // namespace Engine::VideoDetail
