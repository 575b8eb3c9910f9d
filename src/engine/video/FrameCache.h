#pragma once
// Decoded pictures kept within a byte budget, shared by the decoder's two threads. Over the budget
// the picture farthest from the playhead goes first, those behind it (where it comes from) sooner
// than those ahead, so what a scrub reaches next stays. Thread-safe.
#include "engine/video/FfmpegHandles.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace Engine::VideoDetail {

using Ffmpeg::FramePtr;

class FrameCache {
public:
    explicit FrameCache(std::size_t budget) : m_Budget(budget) {}

    std::size_t Budget() const { return m_Budget; }

    // A new reference to the cached picture of `index`, or null.
    FramePtr Find(std::int64_t index) const;
    bool Contains(std::int64_t index) const;
    // The highest frame of [low, high] not cached, or -1 when every one is.
    std::int64_t HighestMissing(std::int64_t low, std::int64_t high) const;
    // Takes the picture's buffers; `decoded` is left blank. Returns the bytes it holds.
    std::size_t Put(std::int64_t index, AVFrame* decoded);

    // Where the playhead stands and which way it moves (-1, 0 or 1).
    void Aim(std::int64_t playhead, int direction);
    std::int64_t Playhead() const;
    int Direction() const;

    // The bytes of the last picture put, 0 before the first: the size of a frame of this clip.
    std::size_t FrameBytes() const;
    std::size_t Bytes() const;
    std::size_t PeakBytes() const;
    // How many pictures the budget holds, from the frame size seen (0 before the first).
    std::int64_t Capacity() const;

    // Waits until `index` is cached or `giveUp` answers true (checked on every change, and every
    // millisecond for what the cache does not see); true when it is cached. `giveUp` runs under
    // the cache's lock: it must not call the cache.
    bool WaitFor(std::int64_t index, const std::function<bool()>& giveUp) const;

private:
    struct Entry {
        FramePtr frame;
        std::size_t bytes;
    };
    // How far from the playhead a frame is, behind counting four times as far as ahead.
    std::int64_t Distance(std::int64_t index) const;

    const std::size_t m_Budget;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::map<std::int64_t, Entry> m_Frames;
    std::size_t m_Bytes = 0;
    std::size_t m_Peak = 0;
    std::size_t m_FrameBytes = 0;
    std::int64_t m_Playhead = 0;
    int m_Direction = 0;
};

} // namespace Engine::VideoDetail
