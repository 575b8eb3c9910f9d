#pragma once
// What the decoder's owner and its worker share: the asks, the state, the index once built, the
// problems met and the mailbox of pictures. Its mutex guards the fields not marked otherwise.
#include "engine/core/LatestMailbox.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/FrameCache.h"
#include "engine/video/ClipIndex.h"
#include "engine/video/StreamFacts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

struct VideoDecoderShared {
    enum class State { Opening, Ready, Failed };

    VideoDecoderShared(std::string clipPath, VideoDecoderOptions clipOptions)
        : path(std::move(clipPath)), options(clipOptions), mailbox(3), cache(clipOptions.cacheBytes) {}

    const std::string path;
    const VideoDecoderOptions options;
    LatestMailbox<VideoFrame> mailbox;
    // Shared by the two decoders; the owner reads only its byte counts.
    VideoDetail::FrameCache cache;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    State state = State::Opening;
    bool stop = false;
    bool playing = false;
    bool playingChanged = false;
    bool idle = false; // the worker waits with every ask answered and nothing to read ahead
    bool prefetchIdle = true; // the second decoder waits with nothing to decode ahead
    bool prefetchNudged = false; // the playhead moved since the second decoder last looked
    std::int64_t requested = 0;
    std::uint64_t requestSerial = 0;
    // The same counts, read without the lock by a worker waiting on something else.
    std::atomic<std::uint64_t> asks{0};
    std::atomic<bool> closing{false};
    std::vector<std::string> problems;
    std::set<std::string> reported;

    // Written by the worker before the state turns Ready, read-only after.
    VideoDetail::ClipIndex index;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    StreamFacts facts;
    std::atomic<std::uint64_t> frameCount{0};

    std::atomic<std::uint64_t> decodedFrames{0};
    std::atomic<std::uint64_t> cacheHits{0};
    std::atomic<std::uint64_t> seeks{0};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> prefetchedFrames{0};
    std::atomic<bool> fallsBehind{false};
    std::atomic<bool> decodeProblemTold{false};

    std::thread worker;

    // Worker: keeps a problem for the main thread, each distinct line once.
    void Report(const std::string& problem) {
        std::lock_guard lock(mutex);
        if (reported.insert(problem).second) {
            problems.push_back(problem);
        }
    }
    // Damage met while decoding is told once a clip, by either decoder: one line, not one a frame.
    void ReportDecodeProblem(const std::string& problem) {
        if (!decodeProblemTold.exchange(true)) {
            Report(problem);
        }
    }
    // The count is published after the state, so a count read non-zero means ready.
    void Settle(State settled, std::uint64_t frames) {
        {
            std::lock_guard lock(mutex);
            state = settled;
            frameCount.store(frames);
        }
        changed.notify_all();
    }
    std::int64_t Clamp(std::int64_t frame) const {
        const auto count = static_cast<std::int64_t>(frameCount.load());
        return std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, count - 1));
    }
};

} // namespace Engine
