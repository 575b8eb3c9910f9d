/*
 * Passes the owner's calls to a state block shared with the worker thread. Asks and mode changes
 * are written under its mutex and announced through the condition variable, and pictures come back
 * through the mailbox. Size, rate, index and facts are served only while the state is Ready, with
 * empty or default values otherwise. A picture handed out by TakeFrame or WaitForFrame goes back
 * through Recycle.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/core/Debug.h"
#include "engine/video/DecodeWorker.h"
#include "engine/video/DecoderShared.h"

namespace Engine {

VideoDecoder::VideoDecoder(std::string path, VideoDecoderOptions options)
    : m_Shared(std::make_shared<VideoDecoderShared>(std::move(path), options)) {
    // The thread gets a plain pointer, which holds because the destructor joins before m_Shared is
    // released.
    m_Shared->worker = std::thread([shared = m_Shared.get()] {
        VideoDetail::DecodeWorker worker(*shared);
        worker.Run();
    });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(m_Shared->mutex);
        // Set under the mutex so that a waiter between testing its condition and sleeping cannot
        // miss the wake-up.
        m_Shared->stop = true;
    }
    m_Shared->closing = true;
    m_Shared->changed.notify_all();
    m_Shared->mailbox.Close();
    m_Shared->worker.join();
}

const std::string& VideoDecoder::Path() const {
    return m_Shared->path;
}

bool VideoDecoder::IsReady() const {
    std::lock_guard lock(m_Shared->mutex);
    return m_Shared->state == VideoDecoderShared::State::Ready;
}

bool VideoDecoder::HasFailed() const {
    std::lock_guard lock(m_Shared->mutex);
    return m_Shared->state == VideoDecoderShared::State::Failed;
}

bool VideoDecoder::WaitUntilSettled(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_Shared->mutex);
    return m_Shared->changed.wait_for(lock, timeout,
                                      [&] { return m_Shared->state != VideoDecoderShared::State::Opening; });
}

bool VideoDecoder::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_Shared->mutex);
    return m_Shared->changed.wait_for(lock, timeout, [&] {
        // A failed clip ends the wait whatever the idle flags say.
        return (m_Shared->idle && m_Shared->prefetchIdle) || m_Shared->state == VideoDecoderShared::State::Failed;
    });
}

std::uint64_t VideoDecoder::FrameCount() const {
    return m_Shared->frameCount.load();
}

std::vector<std::int64_t> VideoDecoder::Keyframes() const {
    // IsReady has let go of the mutex by the time the index is copied, so the index must not
    // change once the state is Ready.
    return IsReady() ? m_Shared->index.keys : std::vector<std::int64_t>{};
}

double VideoDecoder::FrameRate() const {
    return IsReady() ? m_Shared->frameRate : 0;
}
int VideoDecoder::Width() const {
    return IsReady() ? m_Shared->width : 0;
}
int VideoDecoder::Height() const {
    return IsReady() ? m_Shared->height : 0;
}

StreamFacts VideoDecoder::Facts() const {
    return IsReady() ? m_Shared->facts : StreamFacts{};
}

std::vector<double> VideoDecoder::FrameTimes() const {
    std::vector<double> times;
    if (IsReady()) {
        times.reserve(m_Shared->index.frames.size());
        for (const auto& frame : m_Shared->index.frames) {
            // With a time base of 0.001, a timestamp of 40 becomes 0.04 s. An unknown time base of
            // 0 makes every time 0, and VideoPlayer::TakeIndex then paces the frames by rate
            // instead.
            times.push_back(static_cast<double>(frame.pts) * m_Shared->facts.timeBase);
        }
    }
    return times;
}

void VideoDecoder::Request(std::int64_t index) {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->requested = index;
        ++m_Shared->requestSerial;
        m_Shared->asks = m_Shared->requestSerial;
        // Cleared together with the ask, so a WaitUntilIdle that follows cannot return on the
        // idleness from before it.
        m_Shared->idle = false;
    }
    m_Shared->changed.notify_all();
}

void VideoDecoder::SetPlaying(bool playing) {
    {
        std::lock_guard lock(m_Shared->mutex);
        if (m_Shared->playing == playing) {
            return;
        }
        m_Shared->playing = playing;
        m_Shared->playingChanged = true;
        m_Shared->idle = false;
    }
    m_Shared->changed.notify_all();
}

std::optional<VideoFrame> VideoDecoder::TakeFrame() {
    return m_Shared->mailbox.TryTake();
}

std::optional<VideoFrame> VideoDecoder::WaitForFrame(std::int64_t index, std::chrono::milliseconds timeout) {
    // One deadline covers opening and decoding: of 10 s, an opening that takes 4 leaves 6 for the
    // picture.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!WaitUntilSettled(timeout) || FrameCount() == 0) {
        return std::nullopt;
    }
    const std::int64_t wanted = m_Shared->Clamp(index);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return std::nullopt;
        }
        std::optional<VideoFrame> frame = m_Shared->mailbox.WaitTake(left);
        if (!frame) {
            return std::nullopt;
        }
        // Nothing here asks for the frame, so Request comes first. A picture marked failed matches
        // too, and the caller must check that flag.
        if (frame->index == wanted) {
            return frame;
        }
        Recycle(std::move(*frame));
    }
}

bool VideoDecoder::FallsBehindScrubbing() const {
    return m_Shared->fallsBehind.load();
}

void VideoDecoder::Recycle(VideoFrame frame) {
    // The planes go back to the cache's keeping at once, not when the spare is next filled.
    frame.storage.reset();
    m_Shared->mailbox.Recycle(std::move(frame));
}

int VideoDecoder::FlushErrors() {
    std::vector<std::string> problems;
    {
        std::lock_guard lock(m_Shared->mutex);
        // The swap empties the shared list, so each problem is logged once, and the logging runs
        // without holding the mutex.
        problems.swap(m_Shared->problems);
    }
    for (const std::string& problem : problems) {
        Debug::LogError("Video " + m_Shared->path + ": " + problem);
    }
    return static_cast<int>(problems.size());
}

VideoDecoderStats VideoDecoder::Stats() const {
    VideoDecoderStats stats;
    // Each count is loaded on its own, so together they need not describe one instant.
    stats.decodedFrames = m_Shared->decodedFrames.load();
    stats.cacheHits = m_Shared->cacheHits.load();
    stats.seeks = m_Shared->seeks.load();
    stats.delivered = m_Shared->delivered.load();
    stats.prefetchedFrames = m_Shared->prefetchedFrames.load();
    stats.cachedBytes = m_Shared->cache.Bytes();
    stats.peakCachedBytes = m_Shared->cache.PeakBytes();
    return stats;
}

} // namespace Engine
