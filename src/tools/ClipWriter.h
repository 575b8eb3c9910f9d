#pragma once
// Writes test and demo clips with libavcodec's encoders: each frame carries its own number as
// frame blocks above a moving colour picture. Any thread; one call writes one file.
#include <string>

namespace Tovik {

struct ClipOptions {
    std::string path; // the container follows the extension: .mkv, .mp4, .avi, .mov
    int width = 160;  // 1 to 4096, even for h264
    int height = 96;  // 1 to 4096, even for h264
    int fps = 30;
    int frames = 60;             // 0 writes a clip without frames
    std::string codec = "mjpeg"; // "mjpeg" (every frame intra) or "h264"
    int gop = 30;                // keyframe interval of h264; B-frames are always on
};

class ClipWriter {
public:
    // Writes to a temporary file beside `options.path` and renames it into place, so a reader never
    // sees half a clip. False with the reason in `error` when the options are bad or writing fails.
    static bool Write(const ClipOptions& options, std::string& error);
    // The reason these options cannot be written, or empty text.
    static std::string Check(const ClipOptions& options);
};

} // namespace Tovik
