#include "engine/video/GroupPrefetcher.h"

#include <algorithm>

namespace Engine::VideoDetail {
namespace {

// No further back than this, however large the budget: ten seconds of a 30 fps clip.
constexpr std::int64_t MAX_REACH = 300;

int DecodeThreads() {
    // A long run from a keyframe is where frame threads pay; a few leave cores to the rest.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

} // namespace

GroupPrefetcher::GroupPrefetcher(VideoDecoderShared& shared, FrameCache& cache)
    : m_Shared(shared), m_Cache(cache) {}

GroupPrefetcher::~GroupPrefetcher() {
    if (m_Thread.joinable()) {
        {
            std::lock_guard lock(m_Shared.mutex);
            m_Shared.stop = true;
        }
        m_Shared.closing = true;
        m_Shared.changed.notify_all();
        m_Thread.join();
    }
}

void GroupPrefetcher::Nudge() {
    if (!m_Thread.joinable() && m_Cache.Direction() >= 0) {
        return;
    }
    {
        std::lock_guard lock(m_Shared.mutex);
        m_Shared.prefetchNudged = true;
        m_Shared.prefetchIdle = false;
    }
    m_Shared.changed.notify_all();
    if (!m_Thread.joinable()) {
        m_Thread = std::thread([this] { Run(); });
    }
}

bool GroupPrefetcher::WillCache(std::int64_t frame) const {
    return frame >= m_Low.load() && frame <= m_High.load() && frame > m_At.load();
}

std::int64_t GroupPrefetcher::Reach() const {
    // A quarter of the budget stays for the frames behind the playhead, which go first.
    return std::min(MAX_REACH, m_Cache.Capacity() * 3 / 4);
}

void GroupPrefetcher::Run() {
    QuietLibraryLog();
    m_Scratch.reset(av_frame_alloc());
    // Decoding ahead only saves time: a clip this cursor cannot open is left to the worker.
    const bool usable = m_Cursor.Open(m_Shared.path, DecodeThreads()).empty();
    for (;;) {
        {
            std::unique_lock lock(m_Shared.mutex);
            if (!m_Shared.prefetchNudged) {
                m_Shared.prefetchIdle = true;
                m_Shared.changed.notify_all();
                m_Shared.changed.wait(lock, [&] { return m_Shared.stop || m_Shared.prefetchNudged; });
            }
            if (m_Shared.stop) {
                return;
            }
            m_Shared.prefetchNudged = false;
            m_Shared.prefetchIdle = false;
        }
        Pass pass{};
        while (usable && !m_Shared.closing.load() && NextPass(pass)) {
            RunPass(pass);
        }
    }
}

bool GroupPrefetcher::NextPass(Pass& pass) const {
    if (m_Cache.Direction() >= 0) {
        return false;
    }
    const std::int64_t reach = Reach();
    const std::int64_t playhead = m_Cache.Playhead();
    if (reach < 1 || playhead < 1) {
        return false;
    }
    const std::int64_t lowest = std::max<std::int64_t>(0, playhead - reach);
    const std::int64_t high = m_Cache.HighestMissing(lowest, playhead - 1);
    if (high < 0) {
        return false;
    }
    const std::int64_t key = m_Shared.index.KeyAtOrBefore(high);
    // A pass costs a decode from the keyframe, so each one waits until it can keep half the room,
    // or the whole group when that is less: a group longer than the room is decoded in passes.
    const std::int64_t worth = std::min(reach / 2, high - key + 1);
    if (high - std::max(key, lowest) + 1 < worth) {
        return false;
    }
    pass = {key, high};
    return true;
}

void GroupPrefetcher::RunPass(const Pass& pass) {
    const ClipIndex& index = m_Shared.index;
    m_Cursor.Seek(index, pass.key);
    m_At = pass.key - 1;
    m_High = pass.high;
    m_Low = pass.key;
    for (;;) {
        std::string problem;
        const std::int64_t number = m_Cursor.Next(index, m_Scratch.get(), problem);
        if (!problem.empty()) {
            m_Shared.ReportDecodeProblem(problem);
        }
        if (number < 0) {
            break;
        }
        ++m_Shared.prefetchedFrames;
        const std::int64_t playhead = m_Cache.Playhead();
        // The frames nearest the playhead, from what the budget leaves room for, none behind it.
        const bool wanted = number >= playhead - Reach() && number <= std::min(pass.high, playhead) &&
                            !m_Cache.Contains(number);
        if (wanted && m_Planar.Reduce(m_Scratch.get())) {
            m_Cache.Put(number, m_Scratch.get());
        } else {
            av_frame_unref(m_Scratch.get());
        }
        m_At = number;
        // Done, or of no more use: the scrub turned forward, or jumped out of the pass's reach.
        if (number >= pass.high || m_Shared.closing.load() || m_Cache.Direction() >= 0 || playhead < pass.key ||
            playhead - Reach() > pass.high) {
            break;
        }
    }
    m_Low = 1;
    m_High = 0;
}

} // namespace Engine::VideoDetail
