#include "engine/video/DecodeWorker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace Engine::Decoding {
namespace {

// Bytes a converted row is padded to, and the slack left after the last one.
constexpr int ROW_ALIGN = 64;

} // namespace

void DecodeWorker::Run() {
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

bool DecodeWorker::Open() {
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
    m_Shared.index = std::move(index);
    if (std::string problem = m_Cursor.Open(m_Shared.path); !problem.empty()) {
        m_Shared.Report(problem);
        return false;
    }
    return true;
}

std::optional<DecodeWorker::Ask> DecodeWorker::Newer() {
    std::lock_guard lock(m_Shared.mutex);
    if (m_Shared.stop) {
        return Ask{-1, m_Seen};
    }
    if (m_Shared.requestSerial == m_Seen) {
        return std::nullopt;
    }
    return Ask{m_Shared.requested, m_Shared.requestSerial};
}

void DecodeWorker::ReportDecodeProblem(const std::string& problem) {
    if (!m_DecodeProblemTold) {
        m_DecodeProblemTold = true;
        m_Shared.Report(problem);
    }
}

bool DecodeWorker::CanWalkTo(std::int64_t target) const {
    const std::int64_t last = m_Cursor.LastOut();
    return last >= 0 && target > last && Index().KeyAtOrBefore(target) <= last + 1;
}

void DecodeWorker::Deliver(std::int64_t target) {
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

DecodeWorker::Outcome DecodeWorker::DecodeTo(std::int64_t& target, bool followAsks) {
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

bool DecodeWorker::ReadAhead() {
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

void DecodeWorker::Post(std::int64_t target, const AVFrame* picture) {
    VideoFrame out = m_Shared.mailbox.Acquire();
    out.index = target;
    out.failed = !picture || !Convert(picture, out);
    m_Delivered = target;
    m_AheadReached = target;
    ++m_Shared.delivered;
    m_Shared.mailbox.Post(std::move(out));
}

bool DecodeWorker::Convert(const AVFrame* picture, VideoFrame& out) {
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

} // namespace Engine::Decoding
