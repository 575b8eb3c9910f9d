#pragma once
// Writes test and demo clips with libavcodec's encoders: each frame carries its own number as
// frame blocks on a moving picture, with an optional sound track whose tone marks chosen frames.
// Any thread; one call writes one file.
#include <functional>
#include <string>
#include <vector>

namespace Tovik {

// Frames first to last, both included.
struct FrameRange {
    int first = 0;
    int last = 0;
};

struct ClipOptions {
    std::string path; // the container follows the extension: .mkv, .webm, .mp4, .mov, .avi
    int width = 160;  // 1 to 4096, even for every codec but mjpeg
    int height = 96;  // 1 to 4096, even for every codec but mjpeg
    int fps = 30;     // the nominal rate; with variableRate the frames' durations vary around it
    int frames = 60;
    // "mjpeg" (every frame intra), "h264" or "hevc" (B-frames, except in AVI, which cannot time
    // them), "vp9", "av1".
    std::string codec = "mjpeg";
    int gop = 30;     // keyframe interval of every codec but mjpeg
    int bitDepth = 8; // 10 for the codecs whose encoder takes 4:2:0 in 10 bits
    // Every 30 frames: 10 at the nominal rate, 10 at half of it, 10 at twice it.
    bool variableRate = false;
    // Degrees a player turns the picture clockwise to show it upright (0, 90, 180, 270), stored as
    // the stream's display matrix; the pixels stay as drawn.
    int rotation = 0;
    // The display aspect ratio, for a picture stored with non-square pixels; 0:0 for square pixels.
    int aspectWidth = 0;
    int aspectHeight = 0;
    // Frames a sine tone sounds on, silence elsewhere. Empty: the scene's own sound, if it has one.
    std::vector<FrameRange> tones;
    std::string scene = "swirl"; // "swirl" (colour plasma, silent) or "bounce" (a ball over hills, a tone per bounce)
};

class ClipWriter {
public:
    // Writes to a temporary file beside `options.path` and renames it into place, so a reader never
    // sees half a clip. False with the reason in `error` when the options are bad or writing fails.
    // The same options give the same bytes on every run.
    static bool Write(const ClipOptions& options, std::string& error);
    // The reason these options cannot be written, or empty text.
    static std::string Check(const ClipOptions& options);
    // Runs `write` on a temporary path beside `path` and renames the result into place; on failure
    // nothing is left behind and `error` starts with `path`.
    static bool WriteInPlace(const std::string& path,
                             const std::function<bool(const std::string& temporary, std::string& error)>& write,
                             std::string& error);
};

} // namespace Tovik
