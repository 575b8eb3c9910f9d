/*
 * Holds decoded pictures by frame number within a byte budget, for several threads behind one
 * mutex. Put takes over a picture and then drops those farthest from the playhead that Aim last
 * set, with frames behind the motion counting as farther. Readers get references of their own, so
 * a picture in use outlives its removal. Put and Aim also wake threads blocked in WaitFor.
 */
#include "engine/video/FrameCache.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace Engine::VideoDetail {
namespace {

constexpr std::int64_t BEHIND_WEIGHT = 4;

} // namespace

FramePtr FrameCache::Find(std::int64_t index) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Frames.find(index);
    // The clone refers to the same buffers, so no pixels are copied.
    return it == m_Frames.end() ? nullptr : FramePtr(av_frame_clone(it->second.frame.get()));
}

bool FrameCache::Contains(std::int64_t index) const {
    std::lock_guard lock(m_Mutex);
    return m_Frames.count(index) != 0;
}

// Call with the mutex held. With the playhead at 100 moving forward, frame 90 counts as 40 and
// frame 130 as 30, so 90 goes first. With direction 0 both sides weigh the same.
std::int64_t FrameCache::Distance(std::int64_t index) const {
    const std::int64_t offset = index - m_Playhead;
    const bool behind = m_Direction != 0 && (offset > 0) != (m_Direction > 0) && offset != 0;
    return (offset < 0 ? -offset : offset) * (behind ? BEHIND_WEIGHT : 1);
}

std::size_t FrameCache::Put(std::int64_t index, AVFrame* decoded) {
    FramePtr kept(av_frame_alloc());
    // Moves the buffers out of `decoded`, which the caller gets back blank.
    av_frame_move_ref(kept.get(), decoded);
    std::size_t bytes = 0;
    for (AVBufferRef* buffer : kept->buf) {
        bytes += buffer ? buffer->size : 0;
    }
    // Pictures dropped here are freed after the lock is let go.
    std::vector<FramePtr> dropped;
    {
        std::lock_guard lock(m_Mutex);
        auto [it, added] = m_Frames.try_emplace(index);
        if (!added) {
            // A frame put twice replaces the old picture, whose bytes must leave the total first.
            m_Bytes -= it->second.bytes;
            dropped.push_back(std::move(it->second.frame));
        }
        it->second = {std::move(kept), bytes};
        m_Bytes += bytes;
        m_FrameBytes = bytes;
        // Only the two ends can be the farthest; the newest stays, however small the budget.
        while (m_Bytes > m_Budget && m_Frames.size() > 1) {
            auto first = m_Frames.begin();
            auto last = std::prev(m_Frames.end());
            auto victim = Distance(first->first) >= Distance(last->first) ? first : last;
            if (victim->first == index) {
                // The loop needs at least two frames, so the other end exists.
                victim = victim == first ? last : first;
            }
            m_Bytes -= victim->second.bytes;
            dropped.push_back(std::move(victim->second.frame));
            m_Frames.erase(victim);
        }
        // Taken after the trimming, so the brief excess before it does not count.
        m_Peak = std::max(m_Peak, m_Bytes);
    }
    m_Changed.notify_all();
    return bytes;
}

void FrameCache::Aim(std::int64_t playhead, int direction) {
    {
        std::lock_guard lock(m_Mutex);
        m_Playhead = playhead;
        m_Direction = direction;
    }
    // Lets waiters test at once whether to give up; nothing is dropped until the next Put.
    m_Changed.notify_all();
}

std::int64_t FrameCache::Playhead() const {
    std::lock_guard lock(m_Mutex);
    return m_Playhead;
}

int FrameCache::Direction() const {
    std::lock_guard lock(m_Mutex);
    return m_Direction;
}

std::size_t FrameCache::FrameBytes() const {
    std::lock_guard lock(m_Mutex);
    return m_FrameBytes;
}

std::size_t FrameCache::Bytes() const {
    std::lock_guard lock(m_Mutex);
    return m_Bytes;
}

std::size_t FrameCache::PeakBytes() const {
    std::lock_guard lock(m_Mutex);
    return m_Peak;
}

std::int64_t FrameCache::Capacity() const {
    std::lock_guard lock(m_Mutex);
    // Judged by the size of the latest picture; 0 until one has been put.
    return m_FrameBytes > 0 ? static_cast<std::int64_t>(m_Budget / m_FrameBytes) : 0;
}

bool FrameCache::WaitFor(std::int64_t index, const std::function<bool()>& giveUp) const {
    std::unique_lock lock(m_Mutex);
    while (m_Frames.count(index) == 0 && !giveUp()) {
        // The short timeout is needed because `giveUp` may depend on things that do not signal
        // `m_Changed`. It runs with the mutex held, so it must not call back into this cache.
        m_Changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    return m_Frames.count(index) != 0;
}

// With 3, 4, 6 and 7 cached, a search from 7 down to 2 passes 7 and 6 and returns 5. If the whole
// range is cached, the result is -1.
std::int64_t FrameCache::HighestMissing(std::int64_t low, std::int64_t high) const {
    std::lock_guard lock(m_Mutex);
    // Walk down from `high` over the cached run below it.
    auto it = m_Frames.upper_bound(high);
    std::int64_t frame = high;
    while (frame >= low && it != m_Frames.begin()) {
        --it;
        if (it->first != frame) {
            return frame;
        }
        --frame;
    }
    return frame >= low ? frame : -1;
}

} // namespace Engine::VideoDetail
