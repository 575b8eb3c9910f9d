#pragma once
// The decoder's worker: owns the demuxer and decoder that answer the asks, on its one thread, and
// the second decoder that works ahead of a backward scrub.
#include "engine/video/DecodeCursor.h"
#include "engine/video/DecoderShared.h"
#include "engine/video/FrameCache.h"
#include "engine/video/GroupPrefetcher.h"
#include "engine/video/PlanarPicture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Engine::VideoDetail {

class DecodeWorker {
public:
    using Shared = VideoDecoderShared;

    explicit DecodeWorker(Shared& shared);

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

    // Going on from where the decoder stands beats seeking when no keyframe lies between.
    bool CanWalkTo(std::int64_t target) const;

    // Tells the cache and the second decoder where the playhead is and which way it moves.
    void Aim(std::int64_t target, bool playing);

    void Deliver(std::int64_t target, bool playing);

    // Decodes forward to `target` (which a newer ask may move further on), leaving every frame on
    // the way in the cache and the target's picture in `found`. Each frame's number comes from its
    // timestamp, so landing is exact.
    Outcome DecodeTo(std::int64_t& target, bool followAsks, FramePtr* found);

    // Decodes one frame after the current one that is not cached yet (while playing, or while
    // the asks move forward); false when none is left.
    // Each frame is read ahead at most once a delivery, and no further than half the cache holds,
    // so a cache too small for the read-ahead cannot make the worker decode round in circles.
    bool ReadAhead();

    // The scratch picture of frame `number` made ready and put in the cache.
    bool Keep(std::int64_t number);
    // Keeps the frame handed out before it was kept, if any.
    void KeepUnkept();
    void Post(std::int64_t target, FramePtr picture);
    bool Hand(FramePtr picture, VideoFrame& out);

    Shared& m_Shared;
    FrameCache& m_Cache;
    DecodeCursor m_Cursor;
    PlanarPicture m_Planar;
    FramePtr m_Scratch;
    std::uint64_t m_Seen = 0;
    std::int64_t m_Delivered = -1;
    std::int64_t m_AheadReached = -1;
    std::int64_t m_LastAsked = -1;
    int m_Direction = 0;
    int m_BackSteps = 0; // backward steps of one or two frames in a row
    std::size_t m_FrameBytes = 0;
    std::int64_t m_Unkept = -1; // the scratch holds this frame, handed out, not yet in the cache
    // Last: stopped before the rest goes.
    GroupPrefetcher m_Prefetcher;
};

} // namespace Engine::VideoDetail
