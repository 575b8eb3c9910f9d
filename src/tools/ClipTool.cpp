/*
 * Turns a command line into one of three jobs: writing a numbered clip, describing a clip (info)
 * or making a proxy (proxy). Run declares the options, lets CLI11 fill the plain ones, and then
 * splits the compound texts such as sizes, aspect ratios and tone ranges with the small parsers
 * here. ClipInfo, ClipProxy and ClipWriter do the real work and hand back a reason in text when
 * they fail. Messages and progress go to err and results to out, and the return value is the
 * process exit code.
 */
#include "tools/ClipTool.h"

#include "tools/ClipInfo.h"
#include "tools/ClipProxy.h"
#include "tools/ClipWriter.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <ostream>

#ifndef TOVIK_VERSION
// Used when the build does not define the version itself; --version then prints "tovik-clip
// unknown".
#define TOVIK_VERSION "unknown"
#endif

namespace Tovik {
namespace {

constexpr const char* NAME = "tovik-clip";

// Accepts only text that is a number from start to end. Empty text, "12a", a leading space or plus
// sign, and values too large for int give nullopt; a minus sign is accepted, so callers must check
// the range.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "AxB" into two whole numbers.
bool ParsePair(std::string_view text, char separator, int& first, int& second) {
    // Splits at the first separator, so "1280x720x3" fails on its second half, "720x3". The
    // outputs are written only when both halves parse, so a failure leaves the caller's values
    // alone.
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
        return false;
    }
    const auto a = ParseInt(text.substr(0, at));
    const auto b = ParseInt(text.substr(at + 1));
    if (!a || !b) {
        return false;
    }
    first = *a;
    second = *b;
    return true;
}

// "30-60,90,100-120" into frame ranges.
bool ParseRanges(std::string_view text, std::vector<FrameRange>& ranges) {
    // Takes one part per round. "30-60,90" first adds 30 to 60, then 90 to 90. Ranges added before
    // a failure stay in the list, and their order and bounds are left to ClipWriter::Check.
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        FrameRange range;
        // A part with a dash is a range, so "-5" fails on the empty text before the dash rather
        // than being read as a negative frame.
        if (part.find('-') != std::string_view::npos) {
            if (!ParsePair(part, '-', range.first, range.last)) {
                return false;
            }
        } else {
            const auto frame = ParseInt(part);
            if (!frame) {
                return false;
            }
            range.first = range.last = *frame;
        }
        ranges.push_back(range);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // A comma with nothing after it is an error: the loop would otherwise end here and accept
        // "30,".
        if (comma != std::string_view::npos && text.empty()) {
            return false;
        }
    }
    return true;
}

// A bar redrawn in place on a terminal, gone when the work ends.
class Progress {
public:
    Progress(std::ostream& err, bool terminal, std::string label)
        : m_Err(err), m_Terminal(terminal), m_Label(std::move(label)) {}
    ~Progress() {
        // Returns to the start of the line and erases it, but only if a bar was drawn, so quick or
        // redirected runs get no stray control codes.
        if (m_Shown) {
            m_Err << "\r\033[K" << std::flush;
        }
    }

    std::function<void(double)> Callback() {
        if (!m_Terminal) {
            // An empty function tells the worker that nobody listens.
            return {};
        }
        // Holds a pointer to this object, so the Progress must outlive the call that uses the
        // callback. The share must stay within 0 to 1, since the bar's padding is 30 - filled and
        // must not go negative.
        return [this](double share) {
            const int percent = static_cast<int>(share * 100);
            // Redraws only when the whole percent changes, however often the worker reports. A
            // share of 0.456 gives 45 percent and 45 * 30 / 100 = 13 marks.
            if (percent == m_Percent) {
                return;
            }
            m_Percent = percent;
            m_Shown = true;
            const int filled = percent * 30 / 100;
            m_Err << "\r" << m_Label << " [" << std::string(filled, '#') << std::string(30 - filled, ' ') << "] "
                  << percent << "%" << std::flush;
        };
    }

private:
    std::ostream& m_Err;
    bool m_Terminal;
    std::string m_Label;
    int m_Percent = -1;
    bool m_Shown = false;
};

int UsageError(std::ostream& err, const std::string& message) {
    err << NAME << ": " << message << "\nRun with --help for more information.\n";
    return 2;
}

// Output that could not be written (a full disk, a closed pipe) fails the run.
int Finish(std::ostream& out, std::ostream& err, int code) {
    out.flush();
    if (!out) {
        err << NAME << ": cannot write the output\n";
        return 1;
    }
    return code;
}

} // namespace

// Parses first, then handles info, proxy, or a plain write when no command was named. Bad
// arguments return 2 before any work starts, and failed work returns 1.
int ClipTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    CLI::App app("Writes clips whose every frame shows its own number, describes clips, and makes "
                 "scrub-friendly proxies of them.",
                 NAME);
    app.set_version_flag("--version", std::string(NAME) + " " + TOVIK_VERSION);
    app.footer("Frame numbers are 16 black and white blocks, a bar across the top (swirl) or a thin strip\n"
               "along the bottom edge (bounce). --tone and scene sounds: a mono 48 kHz track, AAC in .mp4 and\n"
               ".mov, Opus in .mkv and .webm, PCM in .avi.");

    // CLI11 keeps references to these variables and fills them in parse, so they must live until
    // then. Options not given leave the defaults of ClipOptions untouched.
    ClipOptions clip;
    std::string size;
    std::string aspect;
    std::string tones;
    app.add_option("--out", clip.path, "the clip to write: .mkv, .webm, .mp4, .mov or .avi (the container follows the extension)");
    app.add_option("--size", size, "WxH, 1 to 4096 each way, even for every codec but mjpeg (default 160x96)");
    app.add_option("--fps", clip.fps, "frames per second, 1 to 240 (default 30)");
    app.add_option("--frames", clip.frames, "length in frames, 1 to 65535 (default 60)");
    app.add_option("--codec", clip.codec,
                   "mjpeg (every frame a keyframe, the default), h264 or hevc (with B-frames, none in .avi), vp9, av1");
    app.add_option("--gop", clip.gop, "keyframe interval of every codec but mjpeg, 1 to 600 (default 30)");
    app.add_option("--bit-depth", clip.bitDepth, "8 (default) or 10 (hevc, vp9, av1)");
    app.add_flag("--vfr", clip.variableRate,
                 "variable frame rate: every 30 frames, 10 at --fps, 10 at half of it, 10 at twice it");
    app.add_option("--rotate", clip.rotation,
                   "0, 90, 180 or 270: degrees a player turns the picture clockwise to show it upright, stored "
                   "as the stream's display matrix (.mp4 and .mov); the pixels stay as drawn");
    app.add_option("--aspect", aspect,
                   "W:H, the display aspect ratio: the frames keep --size and their pixels are marked non-square");
    app.add_option("--tone", tones,
                   "frames a 660 Hz tone sounds on, e.g. 30-60,90 (both ends included); silence elsewhere");
    app.add_option("--scene", clip.scene,
                   "swirl (colour plasma, the default) or bounce (a ball bouncing over hills from day to night, "
                   "a tone per bounce)");

    CLI::App* info = app.add_subcommand("info", "Prints what a clip holds, read from every packet.");
    std::string infoPath;
    info->add_option("FILE", infoPath, "the clip")->required();

    CLI::App* proxy = app.add_subcommand(
        "proxy", "Writes a scrub-friendly copy: every frame a keyframe, at most 720p, upright, the same frames at "
                 "the same times, no sound; tagged with the original's frame count, size and modification time.");
    ProxyOptions proxyOptions;
    std::string proxySize;
    proxy->add_option("IN", proxyOptions.input, "the original clip")->required();
    proxy->add_option("OUT", proxyOptions.output, "the copy (default: IN with .proxy.mkv for its extension)");
    proxy->add_option("--size", proxySize, "WxH of the copy, even (default: the original's upright size, fit to 720p)");
    // No command at all is allowed, because that is how a clip is written; two at once are
    // refused.
    app.require_subcommand(0, 1);

    try {
        // The vector form of CLI11's parse takes its arguments last to first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return Finish(out, err, 0);
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return Finish(out, err, 0);
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return Finish(out, err, 0);
    } catch (const CLI::ParseError& problem) {
        return UsageError(err, problem.what());
    }

    if (info->parsed()) {
        std::string error;
        std::optional<ClipFacts> facts;
        {
            // The inner block ends the Progress, and so erases its bar, before the error or the
            // facts are printed.
            Progress progress(err, terminal, "reading");
            facts = ClipInfo::Scan(infoPath, error, progress.Callback());
        }
        if (!facts) {
            err << NAME << ": " << error << "\n";
            return 1;
        }
        ClipInfo::Print(infoPath, *facts, out);
        return Finish(out, err, 0);
    }

    if (proxy->parsed()) {
        if (!proxySize.empty() && !ParsePair(proxySize, 'x', proxyOptions.width, proxyOptions.height)) {
            return UsageError(err, "--size takes WxH, e.g. 1280x720");
        }
        // Asked separately from Write so that a bad option returns 2, while a failure during the
        // work returns 1.
        if (const std::string reason = ClipProxy::Check(proxyOptions); !reason.empty()) {
            return UsageError(err, reason);
        }
        std::string error;
        bool written = false;
        {
            Progress progress(err, terminal, "writing the proxy");
            written = ClipProxy::Write(proxyOptions, error, progress.Callback());
        }
        if (!written) {
            err << NAME << ": " << error << "\n";
            return 1;
        }
        return 0;
    }

    if (clip.path.empty()) {
        // Checked by hand because --out is needed only when no command is given; marking it
        // required would make info and proxy ask for it too.
        return UsageError(err, "--out is required (or a command: info, proxy)");
    }
    if (!size.empty() && !ParsePair(size, 'x', clip.width, clip.height)) {
        return UsageError(err, "--size takes WxH, e.g. 1280x720");
    }
    if (!aspect.empty() && !ParsePair(aspect, ':', clip.aspectWidth, clip.aspectHeight)) {
        return UsageError(err, "--aspect takes W:H, e.g. 4:3");
    }
    // An empty text means the option was not given, so clip.tones stays empty and the scene's own
    // sound is used.
    if (!tones.empty() && !ParseRanges(tones, clip.tones)) {
        return UsageError(err, "--tone takes frames and ranges, e.g. 30-60,90");
    }
    if (const std::string reason = ClipWriter::Check(clip); !reason.empty()) {
        return UsageError(err, reason);
    }
    std::string error;
    if (!ClipWriter::Write(clip, error)) {
        err << NAME << ": " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace Tovik
