#pragma once
// What a clip holds, found by reading every packet of it (containers often misstate their frame
// counts and rates): the facts `tovik-clip info` prints and `tovik-clip proxy` copies from. Any
// thread; one scan a call.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Tovik {

struct ClipFacts {
    struct Audio {
        int stream = 0;
        std::string codec;
        int sampleRate = 0;
        int channels = 0;
        std::string language;
    };

    std::string container;
    int videoStream = -1;
    std::string codec;
    int width = 0;
    int height = 0;
    int aspectNum = 1; // the sample (pixel) aspect ratio
    int aspectDen = 1;
    std::string pixelFormat;
    int bitDepth = 8;
    int rotation = 0; // degrees clockwise a player turns the picture to show it upright
    // Presentation times of the frames in order, in ticks of timeBaseNum/timeBaseDen seconds: as
    // many as the clip has frames, each one shown.
    std::vector<std::int64_t> times;
    int timeBaseNum = 1;
    int timeBaseDen = 1;
    std::vector<std::int64_t> keyframes; // frame numbers
    std::vector<Audio> audio;

    std::int64_t Frames() const { return static_cast<std::int64_t>(times.size()); }
    // Frames from each keyframe to the next (the last to the end).
    std::vector<std::int64_t> GroupLengths() const;
    // Frames per second over the whole clip, and the slowest and fastest between two frames;
    // variable when those differ by more than the container's timestamp rounding.
    double AverageRate() const;
    double MinRate() const;
    double MaxRate() const;
    bool VariableRate() const;
};

class ClipInfo {
public:
    // Nothing, with the reason in `error`, when the file cannot be read or has no video.
    // `progress` hears the share of the file read so far, 0 to 1.
    static std::optional<ClipFacts> Scan(const std::string& path, std::string& error,
                                         const std::function<void(double)>& progress = {});
    // One "name: value" line a fact.
    static void Print(const std::string& path, const ClipFacts& facts, std::ostream& out);
};

} // namespace Tovik
