#pragma once
// Opening a clip and indexing it by demuxing alone: every presented frame with its times and
// decode order, and the keyframes, whatever the container claims. Also the glue to the library's
// log that the decoder's lines read. For the video module's own files; each call works on what it
// is given, on the calling thread.
#include "engine/video/FfmpegHandles.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine::VideoDetail {

inline constexpr int MAX_SIDE = 16384;
inline constexpr std::int64_t MAX_PIXELS = std::int64_t(8192) * 8192;

// The library's own messages would reach standard error from any thread; the last error of each
// thread is kept here instead, so our one line can give the library's reason.
std::string& LastLibraryError();

struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatDeleter>;
using Ffmpeg::CodecPtr;
using Ffmpeg::FramePtr;
using Ffmpeg::PacketPtr;
using Ffmpeg::ScalerPtr;

// Every presented frame of the clip in presentation order, as the demuxer saw it.
struct ClipIndex {
    struct Entry {
        std::int64_t pts;
        std::int64_t dts;
        std::int64_t decodeOrder; // position among the stream's packets
        bool key;
    };
    std::vector<Entry> frames;
    std::vector<std::int64_t> keys;

    void FindKeys() {
        keys.clear();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].key) {
                keys.push_back(static_cast<std::int64_t>(i));
            }
        }
    }

    std::int64_t FrameOf(std::int64_t pts) const {
        auto it = std::lower_bound(frames.begin(), frames.end(), pts,
                                   [](const Entry& entry, std::int64_t value) { return entry.pts < value; });
        return it != frames.end() && it->pts == pts ? it - frames.begin() : -1;
    }
    // The frame whose time is closest to `pts`, or -1 for an empty index.
    std::int64_t NearestFrame(std::int64_t pts) const {
        if (frames.empty()) {
            return -1;
        }
        auto it = std::lower_bound(frames.begin(), frames.end(), pts,
                                   [](const Entry& entry, std::int64_t value) { return entry.pts < value; });
        if (it == frames.end() || (it != frames.begin() && pts - (it - 1)->pts <= it->pts - pts)) {
            --it;
        }
        return it - frames.begin();
    }
    // The keyframe to start decoding from for `frame`: the last one at or before it (frame 0
    // when the clip does not start with one).
    std::int64_t KeyAtOrBefore(std::int64_t frame) const {
        auto it = std::upper_bound(keys.begin(), keys.end(), frame);
        return it == keys.begin() ? 0 : *(it - 1);
    }
};

struct OpenedClip {
    FormatPtr format;
    int stream = -1;
    const AVCodec* decoder = nullptr;
};

// Keeps the library's messages from standard error (once for the process).
void QuietLibraryLog();
std::string AvError(int code);
std::int64_t PacketTime(const AVPacket* packet);
bool AbsurdSize(int width, int height);

// Opens the container and finds its video stream; empty text or the reason it cannot be used.
std::string OpenClip(const std::string& path, OpenedClip& clip);
// Empty text, or why the stream's picture size cannot be used.
std::string SizeProblem(const AVCodecParameters* parameters);
// Reads every packet of the stream once. A read error or a corrupt packet ends the index there
// with the reason in `problem`: the frames before it stay usable.
ClipIndex BuildIndex(AVFormatContext* format, int stream, std::string& problem);
// When reading stopped early, the frames shown after a missing one (a B-frame that was never
// read) would take its number: the index ends at the first gap in the frame times.
void EndAtFirstGap(ClipIndex& index);
// The length the container states, in frames, or 0 when it states none.
std::int64_t DeclaredFrames(const AVFormatContext* format, const AVStream* stream, double frameRate);

} // namespace Engine::VideoDetail
