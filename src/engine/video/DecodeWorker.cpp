/*
 * Answers asks for frames on one thread, from opening the clip to posting pictures in the mailbox.
 * Run settles the state, then loops: a new ask goes through Deliver, which looks in the cache,
 * waits for the second decoder if that is about to bring the frame, or decodes towards it. Between
 * asks ReadAhead fills the cache one step at a time while motion is forward. Decoded pictures pass
 * through a single scratch frame, which Keep empties into the cache. The request serial in
 * `m_Seen` tells a handled ask from a new one.
 */
#include "engine/video/DecodeWorker.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

namespace Engine::VideoDetail {
namespace {

// Backward steps in a row after which a step that finds its frame not decoded means the second
// decoder cannot keep up, rather than that the scrub has only just turned back (half a second of
// steps at 60 a second).
constexpr int FALLING_BEHIND_AFTER = 30;
// The most frames one displayed frame of a drag moves; a longer move is a jump, which says
// nothing of where the playhead goes next.
constexpr std::int64_t MAX_DRAG_STEP = 16;

} // namespace

DecodeWorker::DecodeWorker(Shared& shared)
    : m_Shared(shared), m_Cache(shared.cache), m_Prefetcher(shared, shared.cache) {}

void DecodeWorker::Run() {
    QuietLibraryLog();
    if (!Open()) {
        m_Shared.Settle(VideoDecoderShared::State::Failed, 0);
        return;
    }
    // The index, size and rate must be complete by now, since they are read without the lock once
    // the state is Ready.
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
                // Set under the lock and announced, so a thread waiting for the worker to come to
                // rest sees it.
                m_Shared.idle = true;
                m_Shared.changed.notify_all();
                m_Shared.changed.wait(lock, [&] {
                    // A change of playing wakes the worker without a new ask, so read-ahead can
                    // start.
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
            // Serial and frame are taken under one lock so they belong together; asks made in
            // between collapse into the latest.
            m_Seen = m_Shared.requestSerial;
            target = m_Shared.requested;
        }
        if (fresh) {
            Deliver(m_Shared.Clamp(target), playing);
            // Read after Deliver, whose Aim may have changed the direction.
            moreWork = playing || m_Direction > 0;
        } else {
            // Ahead of playback, and of a drag forward: the next steps find their frames decoded.
            moreWork = (playing || m_Direction > 0) && ReadAhead();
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
    // A problem here is reported but not fatal: the clip stays usable as long as some frames were
    // indexed.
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
    // One frame of difference is allowed: with 100 counted, a declared 101 passes and 102 is
    // reported.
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
    // The cursor opens the file for itself; the handle used for indexing closes when this method
    // returns.
    if (std::string problem = m_Cursor.Open(m_Shared.path, 1); !problem.empty()) {
        m_Shared.Report(problem);
        return false;
    }
    return true;
}

// Leaves `m_Seen` alone: an ask the caller does not take over is still new to Run.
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

bool DecodeWorker::CanWalkTo(std::int64_t target) const {
    const std::int64_t last = m_Cursor.LastOut();
    // With keyframes 0, 48 and 96 and frame 50 last out, 60 is walked to (48 <= 51) but 97 is
    // sought (96 > 51). Right after a seek LastOut is -1, so this is false.
    return last >= 0 && target > last && Index().KeyAtOrBefore(target) <= last + 1;
}

void DecodeWorker::Aim(std::int64_t target, bool playing) {
    if (m_LastAsked >= 0 && target != m_LastAsked) {
        const std::int64_t step = target - m_LastAsked;
        // A move from 40 to 38 gives -1 and one to 57 gives 0, being 17 frames. Asking for the
        // same frame again keeps the direction.
        m_Direction = step < -MAX_DRAG_STEP || step > MAX_DRAG_STEP ? 0 : step < 0 ? -1 : 1;
    }
    if (playing) {
        m_Direction = 1;
    }
    const bool backStep = m_LastAsked >= 0 && target < m_LastAsked && m_LastAsked - target <= 2;
    // Any ask that is not one or two frames back, a repeat included, starts the count again.
    m_BackSteps = backStep ? m_BackSteps + 1 : 0;
    m_LastAsked = target;
    m_Cache.Aim(target, m_Direction);
    m_Prefetcher.Nudge();
}

void DecodeWorker::Deliver(std::int64_t target, bool playing) {
    Aim(target, playing);
    FramePtr picture = m_Cache.Find(target);
    if (picture) {
        ++m_Shared.cacheHits;
        Post(target, std::move(picture));
        return;
    }
    if (m_BackSteps >= FALLING_BEHIND_AFTER) {
        m_Shared.fallsBehind = true;
    }
    // The second decoder is on its way to this frame from a keyframe already: it gets there first.
    if (m_Prefetcher.WillCache(target)) {
        // Taken before the wait, so an ask that arrives during it shows as a changed count.
        const std::uint64_t asks = m_Shared.asks.load();
        m_Cache.WaitFor(target, [&] {
            return !m_Prefetcher.WillCache(target) || m_Shared.asks.load() != asks || m_Shared.closing.load();
        });
        picture = m_Cache.Find(target);
        if (picture) {
            Post(target, std::move(picture));
            return;
        }
        if (m_Shared.asks.load() != asks || m_Shared.closing.load()) {
            // Nothing is posted for an outdated ask; Run finds the newer one or the stop. If the
            // second decoder merely gave up, the frame is decoded below.
            return;
        }
    }
    // `target` goes by reference and may have moved to a newer ask, so what is posted is the frame
    // actually reached.
    switch (DecodeTo(target, true, &picture)) {
    case Outcome::Superseded:
        return;
    case Outcome::Failed:
        Post(target, nullptr);
        return;
    case Outcome::Found:
        Post(target, std::move(picture));
        // Must come before the next decode, which reuses the scratch frame.
        KeepUnkept();
        return;
    }
}

bool DecodeWorker::Keep(std::int64_t number) {
    if (!m_Planar.Reduce(m_Scratch.get())) {
        m_Shared.Report("cannot convert its pictures");
        return false;
    }
    // Put takes the scratch's buffers, leaving it blank for the next picture.
    m_FrameBytes = m_Cache.Put(number, m_Scratch.get());
    return true;
}

void DecodeWorker::KeepUnkept() {
    if (m_Unkept >= 0) {
        Keep(m_Unkept);
        m_Unkept = -1;
    }
}

// Each pass takes one frame from the cursor, keeps it, and then returns, retries from an earlier
// keyframe or looks for a newer ask.
DecodeWorker::Outcome DecodeWorker::DecodeTo(std::int64_t& target, bool followAsks, FramePtr* found) {
    std::int64_t key = Index().KeyAtOrBefore(target);
    if (!CanWalkTo(target)) {
        m_Cursor.Seek(Index(), key);
        ++m_Shared.seeks;
    }
    for (int attempt = 0;;) {
        std::string problem;
        const std::int64_t number = m_Cursor.Next(Index(), m_Scratch.get(), problem);
        if (!problem.empty()) {
            m_Shared.ReportDecodeProblem(problem);
        }
        if (number >= 0) {
            ++m_Shared.decodedFrames;
            // The frame asked for goes out as the decoder made it when it is 4:2:0 already, and
            // into the cache after, so the copy the cache keeps costs the wait nothing.
            if (number == target && found && IsPlanar420(m_Scratch->format)) {
                // The clone shares the buffers, while the scratch keeps its own reference for
                // KeepUnkept.
                found->reset(av_frame_clone(m_Scratch.get()));
                m_Unkept = number;
                return Outcome::Found;
            }
            if (!Keep(number)) {
                return Outcome::Failed;
            }
            if (number == target) {
                if (found) {
                    *found = m_Cache.Find(number);
                }
                return Outcome::Found;
            }
        }
        if (number < 0 || number > target) {
            // The target never came out: start again from an earlier keyframe, once or twice.
            if (attempt >= 2 || key == 0) {
                m_Shared.ReportDecodeProblem("frame " + std::to_string(target) + " does not decode");
                return Outcome::Failed;
            }
            // With keyframes 0, 48 and 96, frame 100 is tried from 96, then 48, then 0. Starting
            // from 0 is the last resort, so a failure there ends the search.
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
            // On the way to 60 with 55 just out, an ask for 62 is taken over if no keyframe lies
            // between, and marked seen so Run does not repeat it. An ask for 53 ends this decode
            // and stays new.
            if (next == target || (next > number && CanWalkTo(next))) {
                m_Seen = newer->serial;
                target = next;
                Aim(target, m_Direction > 0);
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
        // A budget of 120 million bytes and frames of 3 million give at most 20 frames. Before the
        // first frame is kept its size is unknown and only the option limits the reach.
        reach = std::min<std::int64_t>(
            reach, static_cast<std::int64_t>(m_Shared.options.cacheBytes / 2 / m_FrameBytes));
    }
    const std::int64_t last = std::min(count - 1, m_Delivered + reach);
    for (std::int64_t frame = std::max(m_Delivered, m_AheadReached) + 1; frame <= last; ++frame) {
        if (m_Cache.Contains(frame)) {
            continue;
        }
        std::int64_t target = frame;
        DecodeTo(target, false, nullptr);
        // Moves on whatever the outcome, so a frame that does not decode is not tried again before
        // the next delivery.
        m_AheadReached = frame;
        return true;
    }
    return false;
}

void DecodeWorker::Post(std::int64_t target, FramePtr picture) {
    VideoFrame out = m_Shared.mailbox.Acquire();
    // Set before Hand, which names the frame in its report.
    out.index = target;
    out.failed = !picture || !Hand(std::move(picture), out);
    if (out.failed) {
        out.storage.reset();
    }
    m_Delivered = target;
    // Also moves back after a backward ask, so read-ahead starts again just after the delivered
    // frame.
    m_AheadReached = target;
    ++m_Shared.delivered;
    m_Shared.mailbox.Post(std::move(out));
}

bool DecodeWorker::Hand(FramePtr picture, VideoFrame& out) {
    // Checked for each picture, as a decoded size can differ from the one the container stated.
    if (AbsurdSize(picture->width, picture->height)) {
        m_Shared.Report("absurd dimensions " + std::to_string(picture->width) + "x" +
                        std::to_string(picture->height) + " in frame " + std::to_string(out.index));
        return false;
    }
    out.width = picture->width;
    out.height = picture->height;
    for (int plane = 0; plane < 3; ++plane) {
        out.planes[plane] = picture->data[plane];
        out.pitches[plane] = picture->linesize[plane];
    }
    // The cache's picture, shared: the planes stay while either holds them, and neither writes.
    out.storage = std::shared_ptr<const void>(picture.release(), [](const void* kept) {
        AVFrame* frame = const_cast<AVFrame*>(static_cast<const AVFrame*>(kept));
        av_frame_free(&frame);
    });
    return true;
}

} // namespace Engine::VideoDetail
