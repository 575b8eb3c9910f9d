#pragma once
// Frame-exact video decoding. The API is for one owner on the main thread; the decoder's own
// worker thread opens the clip, indexes it by demuxing alone, and decodes the latest frame asked
// for, handing pictures back through a latest-wins mailbox of recycled buffers.
#include "engine/video/StreamFacts.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// One decoded picture: RGBA, 4 bytes a pixel, top row first, each row `stride` bytes from the last.
struct VideoFrame {
    std::int64_t index = -1; // frame number, in presentation order from 0
    int width = 0;
    int height = 0;
    int stride = 0;                   // bytes from one row to the next: width * 4 or more
    std::vector<std::uint8_t> pixels; // stride * height bytes or more
    bool failed = false;              // the frame asked for does not decode; pixels mean nothing
};

struct VideoDecoderOptions {
    // Decoded frames kept so that stepping back, or to a frame seen lately, costs no decode.
    std::size_t cacheBytes = std::size_t(64) << 20;
    // Frames decoded ahead of the current one while playing.
    int readAhead = 8;
};

struct VideoDecoderShared;

struct VideoDecoderStats {
    std::uint64_t decodedFrames = 0;
    std::uint64_t cacheHits = 0;
    std::uint64_t seeks = 0;
    std::uint64_t delivered = 0;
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
    // Waits until the worker has answered every ask and has nothing left to read ahead (or the
    // clip failed); false on time-out. Lets a caller see what the worker does of its own accord.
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
    // While playing, the worker decodes the frames after the last one asked for in advance.
    void SetPlaying(bool playing);

    // The latest picture, if one arrived since the last take.
    std::optional<VideoFrame> TakeFrame();
    // Waits for the picture of frame `index` (clamped), dropping others; nothing on time-out or
    // when the clip has no frames.
    std::optional<VideoFrame> WaitForFrame(std::int64_t index, std::chrono::milliseconds timeout);
    // Gives a taken picture's buffer back for reuse.
    void Recycle(VideoFrame frame);

    // Writes the problems met so far to the log as errors, one line each naming the file and the
    // reason; returns how many. Main thread.
    int FlushErrors();

    VideoDecoderStats Stats() const;

private:
    std::shared_ptr<VideoDecoderShared> m_Shared;
};

} // namespace Engine
