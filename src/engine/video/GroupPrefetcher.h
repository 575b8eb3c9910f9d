#pragma once
// The decoder's second instance: while the playhead moves back, it decodes the group of pictures
// before the current one on a thread of its own, into the shared cache, so a backward step finds
// its frame decoded. A group larger than the room the budget leaves is decoded in passes, each
// keeping the frames nearest the playhead. Made, nudged and destroyed by the worker's thread.
#include "engine/video/DecodeCursor.h"
#include "engine/video/DecoderShared.h"
#include "engine/video/FrameCache.h"
#include "engine/video/PlanarPicture.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace Engine::VideoDetail {

class GroupPrefetcher {
public:
    GroupPrefetcher(VideoDecoderShared& shared, FrameCache& cache);
    ~GroupPrefetcher();
    GroupPrefetcher(const GroupPrefetcher&) = delete;
    GroupPrefetcher& operator=(const GroupPrefetcher&) = delete;

    // The playhead moved: look again for work. Starts the thread on the first backward move.
    void Nudge();
    // A pass under way will cache `frame` and has not decoded it yet: waiting beats decoding it.
    bool WillCache(std::int64_t frame) const;

private:
    struct Pass {
        std::int64_t key;  // where decoding starts
        std::int64_t high; // the last frame decoded
    };
    void Run();
    bool NextPass(Pass& pass) const;
    void RunPass(const Pass& pass);
    // How many frames below the playhead the budget leaves room for.
    std::int64_t Reach() const;

    VideoDecoderShared& m_Shared;
    FrameCache& m_Cache;
    DecodeCursor m_Cursor;
    PlanarPicture m_Planar;
    FramePtr m_Scratch;
    std::thread m_Thread;
    bool m_Opened = false;
    // The pass under way, read by the worker: frames in [low, high] not cached are cached as they
    // come; `at` is the last frame decoded. low > high when none.
    std::atomic<std::int64_t> m_Low{1};
    std::atomic<std::int64_t> m_High{0};
    std::atomic<std::int64_t> m_At{-1};
};

} // namespace Engine::VideoDetail
