#include "engine/video/VideoDecoder.h"

#include "engine/core/Debug.h"
#include "engine/video/ClipIndex.h"
#include "engine/video/DecodeCursor.h"
#include "engine/video/FfmpegHandles.h"
#include "engine/video/FrameCache.h"
#include "engine/core/LatestMailbox.h"
#include "engine/video/StreamFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace Engine {

using namespace VideoDetail;

namespace {
// Bytes a converted row is padded to, and the slack left after the last one.
constexpr int ROW_ALIGN = 64;
} // namespace

struct VideoDecoderShared {
    enum class State { Opening, Ready, Failed };

    VideoDecoderShared(std::string clipPath, VideoDecoderOptions clipOptions)
        : path(std::move(clipPath)), options(clipOptions), mailbox(3) {}

    const std::string path;
    const VideoDecoderOptions options;
    LatestMailbox<VideoFrame> mailbox;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    State state = State::Opening;
    bool stop = false;
    bool playing = false;
    bool playingChanged = false;
    bool idle = false; // the worker waits with every ask answered and nothing to read ahead
    std::int64_t requested = 0;
    std::uint64_t requestSerial = 0;
    std::vector<std::string> problems;
    std::set<std::string> reported;

    // Written by the worker before the state turns Ready, read-only after.
    ClipIndex index;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    StreamFacts facts;
    std::atomic<std::uint64_t> frameCount{0};

    std::atomic<std::uint64_t> decodedFrames{0};
    std::atomic<std::uint64_t> cacheHits{0};
    std::atomic<std::uint64_t> seeks{0};
    std::atomic<std::uint64_t> delivered{0};

    std::thread worker;

    // Worker: keeps a problem for the main thread, each distinct line once.
    void Report(const std::string& problem) {
        std::lock_guard lock(mutex);
        if (reported.insert(problem).second) {
            problems.push_back(problem);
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

namespace {

// The worker's side: owns the demuxer, decoder, cache and scaler, all on its one thread.
class DecodeWorker {
public:
    using Shared = VideoDecoderShared;

    explicit DecodeWorker(Shared& shared) : m_Shared(shared), m_Cache(shared.options.cacheBytes) {}

    void Run() {
        QuietLibraryLog();
        if (!Open()) {
            m_Shared.Settle(VideoDecoderShared::State::Failed, 0);
            return;
        }
        m_Shared.Settle(VideoDecoderShared::State::Ready, m_Shared.index.frames.size());
        m_Scratch.reset(av_frame_alloc());
        bool moreWork = false;
        for (;;) {
            std::int64_t target = 0;
            bool fresh = false;
            bool playing = false;
            {
                std::unique_lock lock(m_Shared.mutex);
                if (!moreWork) {
                    m_Shared.idle = true;
                    m_Shared.changed.notify_all();
                    m_Shared.changed.wait(lock, [&] {
                        return m_Shared.stop || m_Shared.requestSerial != m_Seen || m_Shared.playingChanged;
                    });
                    m_Shared.idle = false;
                }
                if (m_Shared.stop) {
                    return;
                }
                m_Shared.playingChanged = false;
                playing = m_Shared.playing;
                fresh = m_Shared.requestSerial != m_Seen;
                m_Seen = m_Shared.requestSerial;
                target = m_Shared.requested;
            }
            if (fresh) {
                Deliver(m_Shared.Clamp(target));
                moreWork = playing;
            } else {
                moreWork = playing && ReadAhead();
            }
        }
    }

private:
    enum class Outcome { Found, Superseded, Failed };

    bool Open() {
        OpenedClip clip;
        if (std::string problem = OpenClip(m_Shared.path, clip); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        std::string indexProblem;
        ClipIndex index = BuildIndex(clip.format.get(), clip.stream, indexProblem);
        if (!indexProblem.empty()) {
            m_Shared.Report(indexProblem);
        }
        if (index.frames.empty()) {
            if (indexProblem.empty()) {
                m_Shared.Report("no frames");
            }
            return false;
        }
        const AVStream* stream = clip.format->streams[clip.stream];
        // Before anything is decoded: a decoder would try to allocate what the clip claims.
        if (std::string problem = SizeProblem(stream->codecpar); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        m_Shared.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        const std::int64_t declared = DeclaredFrames(clip.format.get(), stream, m_Shared.frameRate);
        const auto counted = static_cast<std::int64_t>(index.frames.size());
        if (indexProblem.empty() && declared > counted + 1) {
            m_Shared.Report("ends early: " + std::to_string(counted) + " frames of the " +
                            std::to_string(declared) + " it declares");
        }
        if (!indexProblem.empty() || declared > counted + 1) {
            EndAtFirstGap(index);
        }
        m_Shared.width = stream->codecpar->width;
        m_Shared.height = stream->codecpar->height;
        m_Shared.facts = ReadStreamFacts(stream);
        m_Shared.index = std::move(index);
        if (std::string problem = m_Cursor.Open(m_Shared.path); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        return true;
    }

    const ClipIndex& Index() const { return m_Shared.index; }

    struct Ask {
        std::int64_t frame;
        std::uint64_t serial;
    };
    // An ask newer than the one being worked on, if any; frame -1 when the decoder is closing.
    std::optional<Ask> Newer() {
        std::lock_guard lock(m_Shared.mutex);
        if (m_Shared.stop) {
            return Ask{-1, m_Seen};
        }
        if (m_Shared.requestSerial == m_Seen) {
            return std::nullopt;
        }
        return Ask{m_Shared.requested, m_Shared.requestSerial};
    }

    // Damage met while decoding is told once a clip: one line, not one a frame.
    void ReportDecodeProblem(const std::string& problem) {
        if (!m_DecodeProblemTold) {
            m_DecodeProblemTold = true;
            m_Shared.Report(problem);
        }
    }

    // Going on from where the decoder stands beats seeking when no keyframe lies between.
    bool CanWalkTo(std::int64_t target) const {
        const std::int64_t last = m_Cursor.LastOut();
        return last >= 0 && target > last && Index().KeyAtOrBefore(target) <= last + 1;
    }

    void Deliver(std::int64_t target) {
        AVFrame* picture = m_Cache.Find(target);
        if (picture) {
            ++m_Shared.cacheHits;
        } else {
            const Outcome outcome = DecodeTo(target, true);
            if (outcome == Outcome::Superseded) {
                return;
            }
            if (outcome == Outcome::Failed) {
                Post(target, nullptr);
                return;
            }
            picture = m_Cache.Find(target);
        }
        Post(target, picture);
    }

    // Decodes forward to `target` (which a newer ask may move further on), leaving every frame on
    // the way in the cache. Each frame's number comes from its timestamp, so landing is exact.
    Outcome DecodeTo(std::int64_t& target, bool followAsks) {
        std::int64_t key = Index().KeyAtOrBefore(target);
        if (!CanWalkTo(target)) {
            m_Cursor.Seek(Index(), key);
            ++m_Shared.seeks;
        }
        for (int attempt = 0;;) {
            std::string problem;
            const std::int64_t number = m_Cursor.Next(Index(), m_Scratch.get(), problem);
            if (!problem.empty()) {
                ReportDecodeProblem(problem);
            }
            if (number >= 0) {
                ++m_Shared.decodedFrames;
                m_FrameBytes = m_Cache.Put(number, m_Scratch.get());
                if (number == target) {
                    return Outcome::Found;
                }
            }
            if (number < 0 || number > target) {
                // The target never came out: start again from an earlier keyframe, once or twice.
                if (attempt >= 2 || key == 0) {
                    ReportDecodeProblem("frame " + std::to_string(target) + " does not decode");
                    return Outcome::Failed;
                }
                key = attempt == 0 ? Index().KeyAtOrBefore(key - 1) : 0;
                ++attempt;
                m_Cursor.Seek(Index(), key);
                ++m_Shared.seeks;
                continue;
            }
            if (!followAsks) {
                continue;
            }
            if (const auto newer = Newer()) {
                if (newer->frame < 0) {
                    return Outcome::Superseded;
                }
                const std::int64_t next = m_Shared.Clamp(newer->frame);
                if (next == target || (next > number && CanWalkTo(next))) {
                    m_Seen = newer->serial;
                    target = next;
                } else {
                    return Outcome::Superseded;
                }
            }
        }
    }

    // Decodes one frame after the current one that is not cached yet; false when none is left.
    // Each frame is read ahead at most once a delivery, and no further than half the cache holds,
    // so a cache too small for the read-ahead cannot make the worker decode round in circles.
    bool ReadAhead() {
        const auto count = static_cast<std::int64_t>(m_Shared.frameCount.load());
        std::int64_t reach = m_Shared.options.readAhead;
        if (m_FrameBytes > 0) {
            reach = std::min<std::int64_t>(
                reach, static_cast<std::int64_t>(m_Shared.options.cacheBytes / 2 / m_FrameBytes));
        }
        const std::int64_t last = std::min(count - 1, m_Delivered + reach);
        for (std::int64_t frame = std::max(m_Delivered, m_AheadReached) + 1; frame <= last; ++frame) {
            if (m_Cache.Contains(frame)) {
                continue;
            }
            std::int64_t target = frame;
            DecodeTo(target, false);
            m_AheadReached = frame;
            return true;
        }
        return false;
    }

    void Post(std::int64_t target, const AVFrame* picture) {
        VideoFrame out = m_Shared.mailbox.Acquire();
        out.index = target;
        out.failed = !picture || !Convert(picture, out);
        m_Delivered = target;
        m_AheadReached = target;
        ++m_Shared.delivered;
        m_Shared.mailbox.Post(std::move(out));
    }

    bool Convert(const AVFrame* picture, VideoFrame& out) {
        if (AbsurdSize(picture->width, picture->height)) {
            m_Shared.Report("absurd dimensions " + std::to_string(picture->width) + "x" +
                            std::to_string(picture->height) + " in frame " + std::to_string(out.index));
            return false;
        }
        m_Scaler.reset(sws_getCachedContext(
            m_Scaler.release(), picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
            picture->width, picture->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_Scaler) {
            m_Shared.Report("cannot convert its pictures");
            return false;
        }
        out.width = picture->width;
        out.height = picture->height;
        // The scaler's vector code writes whole blocks of pixels: past the end of a row that is
        // not a multiple of the block, and so past the end of a tight buffer on the last row.
        out.stride = FFALIGN(out.width * 4, ROW_ALIGN);
        out.pixels.resize(static_cast<std::size_t>(out.stride) * out.height + ROW_ALIGN);
        std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {out.stride, 0, 0, 0};
        sws_scale(m_Scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
        return true;
    }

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

} // namespace

VideoDecoder::VideoDecoder(std::string path, VideoDecoderOptions options)
    : m_Shared(std::make_shared<VideoDecoderShared>(std::move(path), options)) {
    m_Shared->worker = std::thread([shared = m_Shared.get()] {
        DecodeWorker worker(*shared);
        worker.Run();
    });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->stop = true;
    }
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
        return m_Shared->idle || m_Shared->state == VideoDecoderShared::State::Failed;
    });
}

std::uint64_t VideoDecoder::FrameCount() const {
    return m_Shared->frameCount.load();
}

std::vector<std::int64_t> VideoDecoder::Keyframes() const {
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
        if (frame->index == wanted) {
            return frame;
        }
        Recycle(std::move(*frame));
    }
}

void VideoDecoder::Recycle(VideoFrame frame) {
    m_Shared->mailbox.Recycle(std::move(frame));
}

int VideoDecoder::FlushErrors() {
    std::vector<std::string> problems;
    {
        std::lock_guard lock(m_Shared->mutex);
        problems.swap(m_Shared->problems);
    }
    for (const std::string& problem : problems) {
        Debug::LogError("Video " + m_Shared->path + ": " + problem);
    }
    return static_cast<int>(problems.size());
}

VideoDecoderStats VideoDecoder::Stats() const {
    return {m_Shared->decodedFrames.load(), m_Shared->cacheHits.load(), m_Shared->seeks.load(),
            m_Shared->delivered.load()};
}

} // namespace Engine
