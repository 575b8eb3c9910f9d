#pragma once
// Scrub-friendly copies of a clip: every frame a keyframe (MJPEG), at most 1280x720 (720x1280
// upright), the rotation turned into the pixels, the same frames at the same times, no sound. The
// copy names the original's frame count, byte size and modification time in its tags, so a player
// can tell whether it still belongs to the file beside it. Any thread; one call writes one file.
#include <cstdint>
#include <functional>
#include <string>

namespace Tovik {

struct ProxyOptions {
    std::string input;
    std::string output; // empty: beside the input, "foo.mp4" -> "foo.proxy.mkv"
    int width = 0;      // 0: the original's upright size, scaled down to fit 720p
    int height = 0;
};

class ClipProxy {
public:
    // The tags the proxy carries.
    static constexpr const char* SOURCE_FRAMES_TAG = "tovik_source_frames"; // decimal
    static constexpr const char* SOURCE_SIZE_TAG = "tovik_source_size";     // bytes, decimal
    static constexpr const char* SOURCE_MTIME_TAG = "tovik_source_mtime";   // nanoseconds since 1970, decimal

    static std::string DefaultOutput(const std::string& input);
    // The modification time a proxy records for `path`, as written in its tag; empty when unreadable.
    static std::string ModificationTime(const std::string& path);

    // The reason these options cannot be written, or empty text.
    static std::string Check(const ProxyOptions& options);
    // False with the reason in `error`. `progress` hears the share of the work done, 0 to 1.
    static bool Write(const ProxyOptions& options, std::string& error,
                      const std::function<void(double)>& progress = {});
};

} // namespace Tovik
