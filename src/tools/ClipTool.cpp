#include "tools/ClipTool.h"

#include "tools/ClipWriter.h"

#include <charconv>
#include <optional>
#include <ostream>

namespace Tovik {
namespace {

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool ParseSize(std::string_view text, ClipOptions& options) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    const auto width = ParseInt(text.substr(0, x));
    const auto height = ParseInt(text.substr(x + 1));
    if (!width || !height) {
        return false;
    }
    options.width = *width;
    options.height = *height;
    return true;
}

} // namespace

const char* ClipTool::Usage() {
    return "usage: tovik-clip --out FILE [--size WxH] [--fps N] [--frames N] [--codec mjpeg|h264] [--gop N]\n"
           "  writes a clip whose every frame shows its number as a row of black and white blocks\n"
           "  --out FILE     .mkv, .mp4, .avi or .mov (the container follows the extension)\n"
           "  --size WxH     1 to 4096 each way, even for h264 (default 160x96)\n"
           "  --fps N        frames per second (default 30)\n"
           "  --frames N     length in frames, 0 to 65535 (default 60)\n"
           "  --codec C      mjpeg (every frame a keyframe, the default) or h264 (with B-frames)\n"
           "  --gop N        keyframe interval of h264 (default 30)\n";
}

int ClipTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ClipOptions options;
    auto bad = [&](const std::string& reason) {
        err << "tovik-clip: " << reason << "\n" << Usage();
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        if (flag == "--help" || flag == "-h") {
            out << Usage();
            return 0;
        }
        const auto equals = flag.find('=');
        if (equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        } else if (flag.starts_with("--") && i + 1 < args.size()) {
            value = args[++i];
        } else {
            return bad(flag.starts_with("--") ? flag + " needs a value" : "unknown argument " + flag);
        }
        std::optional<int> number;
        if (flag == "--out") {
            options.path = value;
        } else if (flag == "--codec") {
            options.codec = value;
        } else if (flag == "--size") {
            if (!ParseSize(value, options)) {
                return bad("--size takes WxH, e.g. 1280x720");
            }
        } else if (flag == "--fps" || flag == "--frames" || flag == "--gop") {
            number = ParseInt(value);
            if (!number) {
                return bad(flag + " takes a whole number");
            }
            (flag == "--fps" ? options.fps : flag == "--frames" ? options.frames : options.gop) = *number;
        } else {
            return bad("unknown flag " + flag);
        }
    }
    if (const std::string reason = ClipWriter::Check(options); !reason.empty()) {
        return bad(reason);
    }
    std::string error;
    if (!ClipWriter::Write(options, error)) {
        err << "tovik-clip: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace Tovik
