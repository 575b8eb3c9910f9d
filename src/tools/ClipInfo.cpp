/*
 * Reads a clip packet by packet, without decoding, and works out its frame count, frame times,
 * keyframes and rates. Scan copies the stream headers into a ClipFacts, then notes a time and a
 * key flag for each video packet meant to be shown and sorts these into display order. The rate
 * and group methods compute from those lists at every call, so they rely on the times being
 * ascending and on the keyframes being indexes into them. Print turns the same facts into text and
 * opens no file.
 */
#include "tools/ClipInfo.h"

#include "engine/video/FfmpegHandles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace Tovik {
namespace {

// avformat_close_input takes the address of a pointer and nulls it; here that is just the
// deleter's own copy.
struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

struct Interval {
    std::int64_t shortest = 0;
    std::int64_t longest = 0;
};

// Smallest and largest step between neighbouring times, in ticks. The first step seeds both, so
// with fewer than two times they stay zero, which the callers turn into a rate of 0. Times 0, 33,
// 67, 100 give 33 and 34.
Interval Intervals(const std::vector<std::int64_t>& times) {
    Interval interval;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::int64_t step = times[i] - times[i - 1];
        interval.shortest = i == 1 ? step : std::min(interval.shortest, step);
        interval.longest = i == 1 ? step : std::max(interval.longest, step);
    }
    return interval;
}

// Cuts trailing zeros: 29.970 becomes 29.97. The fixed three decimals put a point in the text, and
// it stops the cut before the zeros of a whole number: 30.000 shrinks to "30." and then to 30.
std::string Rate(double fps) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << fps;
    std::string value = text.str();
    value.erase(value.find_last_not_of('0') + 1);
    if (value.back() == '.') {
        value.pop_back();
    }
    return value;
}

// The display matrix yields counterclockwise degrees, which are negated, rounded and wrapped into
// 0 to 359: 90 becomes -90, the remainder stays -90, and adding 360 gives 270. A missing matrix,
// or one too short for its nine 32-bit numbers, counts as unturned.
int RotationOf(const AVStream* stream) {
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(std::int32_t)) {
        return 0;
    }
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    // A matrix without a usable rotation gives NaN, which lround cannot turn into a meaningful
    // number.
    if (std::isnan(counterClockwise)) {
        return 0;
    }
    const int clockwise = static_cast<int>(std::lround(-counterClockwise));
    return ((clockwise % 360) + 360) % 360;
}

} // namespace

std::vector<std::int64_t> ClipFacts::GroupLengths() const {
    std::vector<std::int64_t> lengths;
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        // Keyframes 0, 12 and 24 in a clip of 30 frames give 12, 12 and 6. Frames ahead of the
        // first keyframe belong to no group.
        const std::int64_t end = i + 1 < keyframes.size() ? keyframes[i + 1] : Frames();
        lengths.push_back(end - keyframes[i]);
    }
    return lengths;
}

double ClipFacts::AverageRate() const {
    // One frame, or no time between the first and the last, leaves nothing to divide by.
    if (times.size() < 2 || times.back() == times.front()) {
        return 0;
    }
    // The span holds one interval fewer than frames: 31 frames over 1000 ticks of 1/1000 s give 30
    // * 1000 / (1000 * 1) = 30 fps.
    return (Frames() - 1) * static_cast<double>(timeBaseDen) /
           (static_cast<double>(times.back() - times.front()) * timeBaseNum);
}

// The longest step is the slowest moment: 40 ticks of 1/1000 s make 25 fps.
double ClipFacts::MinRate() const {
    const Interval interval = Intervals(times);
    return interval.longest > 0 ? timeBaseDen / (static_cast<double>(interval.longest) * timeBaseNum) : 0;
}

double ClipFacts::MaxRate() const {
    const Interval interval = Intervals(times);
    return interval.shortest > 0 ? timeBaseDen / (static_cast<double>(interval.shortest) * timeBaseNum) : 0;
}

bool ClipFacts::VariableRate() const {
    const Interval interval = Intervals(times);
    // A container that counts in milliseconds stores 30 fps as steps of 33 and 34: one tick of
    // difference is rounding, not a change of pace.
    const std::int64_t spread = interval.longest - interval.shortest;
    // The spread must also exceed a fiftieth (2%) of the shortest step. Steps of 3000 and 3003
    // ticks stay constant (3 * 50 = 150), while 3000 and 3100 are variable (100 * 50 = 5000).
    return spread > 1 && spread * 50 > interval.shortest;
}

std::optional<ClipFacts> ClipInfo::Scan(const std::string& path, std::string& error,
                                        const std::function<void(double)>& progress) {
    // The reason comes back in `error`; the library's own lines would only repeat it.
    av_log_set_level(AV_LOG_FATAL);
    // A failed avformat_open_input frees the context itself, so the owning pointer takes it over
    // only after success.
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = path + ": cannot open: " + Engine::Ffmpeg::ErrorText(result);
        return std::nullopt;
    }
    std::unique_ptr<AVFormatContext, InputDeleter> format(raw);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0) {
        error = path + ": cannot read the streams: " + Engine::Ffmpeg::ErrorText(result);
        return std::nullopt;
    }
    ClipFacts facts;
    facts.container = format->iformat->name;
    facts.videoStream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (facts.videoStream < 0) {
        error = path + ": no video stream";
        return std::nullopt;
    }
    const AVStream* video = format->streams[facts.videoStream];
    const AVCodecParameters* parameters = video->codecpar;
    facts.codec = avcodec_get_name(parameters->codec_id);
    facts.width = parameters->width;
    facts.height = parameters->height;
    const AVRational aspect = av_guess_sample_aspect_ratio(format.get(), const_cast<AVStream*>(video), nullptr);
    // An unknown aspect comes back as 0/1; the facts then keep their default of 1:1.
    if (aspect.num > 0 && aspect.den > 0) {
        facts.aspectNum = aspect.num;
        facts.aspectDen = aspect.den;
    }
    if (const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format))) {
        facts.pixelFormat = pixel->name;
        facts.bitDepth = pixel->comp[0].depth;
    }
    facts.rotation = RotationOf(video);
    facts.timeBaseNum = video->time_base.num;
    facts.timeBaseDen = video->time_base.den;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        if (stream->codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        ClipFacts::Audio audio;
        audio.stream = static_cast<int>(i);
        audio.codec = avcodec_get_name(stream->codec_id);
        audio.sampleRate = stream->sample_rate;
        audio.channels = stream->ch_layout.nb_channels;
        if (const AVDictionaryEntry* language = av_dict_get(format->streams[i]->metadata, "language", nullptr, 0)) {
            audio.language = language->value;
        }
        facts.audio.push_back(audio);
    }

    struct Entry {
        std::int64_t time;
        bool key;
    };
    std::vector<Entry> entries;
    Engine::Ffmpeg::PacketPtr packet(av_packet_alloc());
    // Stays negative for input without a byte stream or a known size, which turns off progress
    // during the read but not the final 1.0.
    const std::int64_t fileSize = format->pb ? avio_size(format->pb) : -1;
    double reported = -1;
    for (;;) {
        result = av_read_frame(format.get(), packet.get());
        if (result == AVERROR_EOF) {
            break;
        }
        if (result < 0) {
            error = path + ": unreadable after frame " + std::to_string(entries.size()) + ": " +
                    Engine::Ffmpeg::ErrorText(result);
            return std::nullopt;
        }
        // Discard packets exist to feed the decoder and are not shown, so they are no frames of
        // the clip.
        if (packet->stream_index == facts.videoStream && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (time == AV_NOPTS_VALUE) {
                error = path + ": a frame without a timestamp after frame " + std::to_string(entries.size());
                return std::nullopt;
            }
            entries.push_back({time, (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        // Runs for packets of every stream, since av_read_frame hands over a new reference each
        // time.
        av_packet_unref(packet.get());
        if (progress && fileSize > 0) {
            const double share = std::clamp(static_cast<double>(avio_tell(format->pb)) / fileSize, 0.0, 1.0);
            // Reports in steps of at least 1%, so a clip of many small packets does not flood the
            // listener. Starting from -1 lets the first packet report.
            if (share - reported >= 0.01) {
                reported = share;
                progress(share);
            }
        }
    }
    // Frames in the order they show; two packets claiming one time count once, as players show one.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // The sort has put equal times side by side, as unique needs. Being stable, it leaves the
    // packet read first in front, so that one survives and its key flag counts.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.time == b.time; }),
                  entries.end());
    for (const Entry& entry : entries) {
        if (entry.key) {
            // The size before the push is this frame's number in display order. Packets arrive in
            // decoding order, so counting them as read would misnumber clips with reordered
            // frames.
            facts.keyframes.push_back(static_cast<std::int64_t>(facts.times.size()));
        }
        facts.times.push_back(entry.time);
    }
    if (progress) {
        progress(1.0);
    }
    return facts;
}

void ClipInfo::Print(const std::string& path, const ClipFacts& facts, std::ostream& out) {
    out << "file: " << path << "\n";
    out << "container: " << facts.container << "\n";
    out << "video: " << facts.codec << ", " << facts.width << "x" << facts.height << ", " << facts.pixelFormat
        << "\n";
    out << "bit depth: " << facts.bitDepth << "\n";
    int num = facts.aspectNum;
    int den = facts.aspectDen;
    out << "sample aspect: " << num << ":" << den;
    // Overwrites num and den, so it has to follow the line that prints the pixel aspect. A
    // 1440x1080 picture with 4:3 pixels gives 5760:3240, reduced to 16:9.
    av_reduce(&num, &den, static_cast<std::int64_t>(facts.width) * facts.aspectNum,
              static_cast<std::int64_t>(facts.height) * facts.aspectDen, 1 << 20);
    out << " (display " << num << ":" << den << ")\n";
    out << "rotation: " << facts.rotation;
    if (facts.rotation != 0) {
        out << " (turned clockwise to show upright)";
    }
    out << "\n";
    out << "frames: " << facts.Frames() << "\n";
    if (facts.VariableRate()) {
        out << "frame rate: " << Rate(facts.AverageRate()) << " fps average, variable from " << Rate(facts.MinRate())
            << " to " << Rate(facts.MaxRate()) << " fps\n";
    } else {
        out << "frame rate: " << Rate(facts.AverageRate()) << " fps, constant\n";
    }
    out << "keyframes: " << facts.keyframes.size() << "\n";
    // Each run of equal group lengths once, with how often it repeats, in the clip's order.
    out << "gop lengths:";
    const std::vector<std::int64_t> lengths = facts.GroupLengths();
    for (std::size_t i = 0; i < lengths.size();) {
        // j runs to the end of the equal stretch and i jumps there, so lengths 12, 12, 6 print as
        // "12 x2, 6".
        std::size_t j = i;
        while (j < lengths.size() && lengths[j] == lengths[i]) {
            ++j;
        }
        out << (i == 0 ? " " : ", ") << lengths[i];
        if (j - i > 1) {
            out << " x" << (j - i);
        }
        i = j;
    }
    out << "\n";
    if (facts.audio.empty()) {
        out << "audio: none\n";
    }
    for (const ClipFacts::Audio& audio : facts.audio) {
        out << "audio: stream " << audio.stream << ", " << audio.codec << ", " << audio.sampleRate << " Hz, "
            << audio.channels << (audio.channels == 1 ? " channel" : " channels");
        // "und" is the language code for undetermined, so it tells no more than an empty one.
        if (!audio.language.empty() && audio.language != "und") {
            out << ", " << audio.language;
        }
        out << "\n";
    }
}

} // namespace Tovik
