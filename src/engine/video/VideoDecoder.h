#pragma once
// Frame-exact video decoding. The API is for one owner on the main thread; the decoder's own
// worker thread opens the clip, indexes it by demuxing alone, and decodes the latest frame asked
// for, handing pictures back through a latest-wins mailbox; a second thread decodes ahead of a
// backward scrub.
#include "engine/video/StreamFacts.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// One decoded picture as 8-bit 4:2:0 planes: luma (Y) at full size, then the blue and red
// differences (U, V) at half size each way, rounded up; top row first, each row `pitches[i]` bytes
// from the last. The planes are shared with the decoder's cache and never written once handed out.
struct VideoFrame {
    std::int64_t index = -1; // frame number, in presentation order from 0
    int width = 0;
    int height = 0;
    std::array<const std::uint8_t*, 3> planes{};
    std::array<int, 3> pitches{};
    bool failed = false;                 // the frame asked for does not decode; planes mean nothing
    std::shared_ptr<const void> storage; // keeps the planes alive
};

struct VideoDecoderOptions {
    // Decoded frames kept so that stepping back, or to a frame seen lately, costs no decode, and
    // the room for decoding ahead of the playhead while it moves back.
    std::size_t cacheBytes = std::size_t(256) << 20;
    // Frames decoded ahead of the current one while playing.
    int readAhead = 8;
};

struct VideoDecoderShared;

struct VideoDecoderStats {
    std::uint64_t decodedFrames = 0; // by the decoder that answers the asks
    std::uint64_t cacheHits = 0;
    std::uint64_t seeks = 0;
    std::uint64_t delivered = 0;
    std::uint64_t prefetchedFrames = 0; // decoded by the second decoder, ahead of a backward scrub
    std::size_t cachedBytes = 0;
    std::size_t peakCachedBytes = 0;
};

class VideoDecoder {
public:
    // Starts opening the clip at once; nothing blocks. Problems are kept for FlushErrors.
    explicit VideoDecoder(std::string path, VideoDecoderOptions options = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const std::string& Path() const;

    // The index is built (IsReady) or the clip failed to open (HasFailed). A clip found corrupt
    // part way is ready with the frames read up to the fault.
    bool IsReady() const;
    bool HasFailed() const;
    bool WaitUntilSettled(std::chrono::milliseconds timeout) const;
    // Waits until the worker has answered every ask and has nothing left to decode ahead, either
    // way (or the clip failed); false on time-out. Lets a caller see what the worker does of its
    // own accord.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

    // The exact number of frames, counted by demuxing; 0 until ready.
    std::uint64_t FrameCount() const;
    // Frame numbers of the keyframes, ascending; empty until ready.
    std::vector<std::int64_t> Keyframes() const;
    double FrameRate() const; // 0 when the clip does not say
    int Width() const;
    int Height() const;
    // Rotation, pixel shape and time base of the video stream; the defaults until ready.
    StreamFacts Facts() const;
    // Each frame's presentation time in seconds on the container's clock, in frame order (the
    // clip's own pace, variable or not); empty until ready.
    std::vector<double> FrameTimes() const;

    // Asks for a frame (clamped to the clip once it is indexed). Asks coalesce: the worker goes
    // for the latest, and every ask not overtaken by a newer one is answered by one picture.
    void Request(std::int64_t index);
    // While playing, and while the asks move forward a few frames at a time (a drag), the worker
    // decodes the frames after the last one asked for in advance. While they move back, a second
    // decoder decodes the group of pictures before the current one.
    void SetPlaying(bool playing);
    // A step of a continuous backward scrub found its frame not decoded yet: this clip (its size,
    // its long groups, or the cache's budget) is more than decoding ahead can keep up with.
    bool FallsBehindScrubbing() const;

    // The latest picture, if one arrived since the last take.
    std::optional<VideoFrame> TakeFrame();
    // Waits for the picture of frame `index` (clamped), dropping others; nothing on time-out or
    // when the clip has no frames.
    std::optional<VideoFrame> WaitForFrame(std::int64_t index, std::chrono::milliseconds timeout);
    // Gives a taken picture back once it is on screen: its planes return to the cache's keeping.
    void Recycle(VideoFrame frame);

    // Writes the problems met so far to the log as errors, one line each naming the file and the
    // reason; returns how many. Main thread.
    int FlushErrors();

    VideoDecoderStats Stats() const;

private:
    std::shared_ptr<VideoDecoderShared> m_Shared;
};

} // namespace Engine
