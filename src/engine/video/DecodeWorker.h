#pragma once
// The decoder's worker: owns the demuxer, decoder, cache and scaler, all on its one thread, and
// answers the asks of the shared state.
#include "engine/video/DecodeCursor.h"
#include "engine/video/DecoderShared.h"
#include "engine/video/FrameCache.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Engine::Decoding {

class DecodeWorker {
public:
    using Shared = VideoDecoderShared;

    explicit DecodeWorker(Shared& shared) : m_Shared(shared), m_Cache(shared.options.cacheBytes) {}

    void Run();

private:
    enum class Outcome { Found, Superseded, Failed };

    bool Open();

    const ClipIndex& Index() const { return m_Shared.index; }

    struct Ask {
        std::int64_t frame;
        std::uint64_t serial;
    };
    // An ask newer than the one being worked on, if any; frame -1 when the decoder is closing.
    std::optional<Ask> Newer();

    // Damage met while decoding is told once a clip: one line, not one a frame.
    void ReportDecodeProblem(const std::string& problem);

    // Going on from where the decoder stands beats seeking when no keyframe lies between.
    bool CanWalkTo(std::int64_t target) const;

    void Deliver(std::int64_t target);

    // Decodes forward to `target` (which a newer ask may move further on), leaving every frame on
    // the way in the cache. Each frame's number comes from its timestamp, so landing is exact.
    Outcome DecodeTo(std::int64_t& target, bool followAsks);

    // Decodes one frame after the current one that is not cached yet; false when none is left.
    // Each frame is read ahead at most once a delivery, and no further than half the cache holds,
    // so a cache too small for the read-ahead cannot make the worker decode round in circles.
    bool ReadAhead();

    void Post(std::int64_t target, const AVFrame* picture);

    bool Convert(const AVFrame* picture, VideoFrame& out);

    Shared& m_Shared;
    DecodeCursor m_Cursor;
    FrameCache m_Cache;
    FramePtr m_Scratch;
    ScalerPtr m_Scaler;
    std::uint64_t m_Seen = 0;
    std::int64_t m_Delivered = -1;
    std::int64_t m_AheadReached = -1;
    std::size_t m_FrameBytes = 0;
    bool m_DecodeProblemTold = false;
};

} // namespace Engine::Decoding
