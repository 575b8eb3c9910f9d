#include "engine/video/ClipIndex.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdarg>
#include <mutex>

namespace Engine::VideoDetail {

std::string& LastLibraryError() {
    thread_local std::string last;
    return last;
}

namespace {

void KeepLibraryError(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    int printPrefix = 0;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(nullptr, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    LastLibraryError() = text;
}

} // namespace

void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(KeepLibraryError); });
}

std::string AvError(int code) {
    return Ffmpeg::ErrorText(code);
}

std::int64_t PacketTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

bool AbsurdSize(int width, int height) {
    return width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
           std::int64_t(width) * height > MAX_PIXELS;
}

// Opens the container and finds its video stream; empty text or the reason it cannot be used.
std::string OpenClip(const std::string& path, OpenedClip& clip) {
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        return "cannot open (" + AvError(result) + ")";
    }
    clip.format.reset(raw);
    result = avformat_find_stream_info(raw, nullptr);
    if (result < 0) {
        return "unreadable (" + AvError(result) + ")";
    }
    const AVCodec* decoder = nullptr;
    clip.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (clip.stream == AVERROR_STREAM_NOT_FOUND) {
        // The best-stream search passes over a stream it could learn nothing of (one without
        // frames); take the first video stream so the clip is told apart from one without video.
        for (unsigned i = 0; i < raw->nb_streams && clip.stream < 0; ++i) {
            if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                clip.stream = static_cast<int>(i);
                decoder = avcodec_find_decoder(raw->streams[i]->codecpar->codec_id);
            }
        }
    }
    if (clip.stream < 0 && clip.stream != AVERROR_DECODER_NOT_FOUND) {
        return "no video stream";
    }
    if (clip.stream < 0 || !decoder) {
        return "no decoder for its video";
    }
    clip.decoder = decoder;
    return {};
}

std::string SizeProblem(const AVCodecParameters* parameters) {
    if (!AbsurdSize(parameters->width, parameters->height)) {
        return {};
    }
    return "absurd dimensions " + std::to_string(parameters->width) + "x" +
           std::to_string(parameters->height);
}

// Reads every packet of the stream once. A read error or a corrupt packet ends the index there
// with the reason in `problem`: the frames before it stay usable.
ClipIndex BuildIndex(AVFormatContext* format, int stream, std::string& problem) {
    ClipIndex index;
    PacketPtr packet(av_packet_alloc());
    std::int64_t decodeOrder = 0;
    for (;;) {
        LastLibraryError().clear();
        const int result = av_read_frame(format, packet.get());
        if (result == AVERROR_EOF) {
            break;
        }
        const std::string after = "after frame " + std::to_string(index.frames.size());
        if (result < 0) {
            problem = "unreadable " + after + " (" + AvError(result) + ")";
            break;
        }
        // A demuxer that met damage says so and skips on to the next readable part; frames past
        // a skip would be numbered wrong, so the index ends there.
        if (!LastLibraryError().empty() || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            problem = "corrupt data " + after;
            if (!LastLibraryError().empty()) {
                problem += " (" + LastLibraryError() + ")";
            }
            av_packet_unref(packet.get());
            break;
        }
        if (packet->stream_index != stream) {
            av_packet_unref(packet.get());
            continue;
        }
        const std::int64_t time = PacketTime(packet.get());
        const bool shown = !(packet->flags & AV_PKT_FLAG_DISCARD);
        if (shown && time == AV_NOPTS_VALUE) {
            problem = "a frame without a timestamp after frame " + std::to_string(index.frames.size());
            break;
        }
        if (shown) {
            index.frames.push_back({time, packet->dts, decodeOrder, (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        ++decodeOrder;
        av_packet_unref(packet.get());
    }
    std::stable_sort(index.frames.begin(), index.frames.end(),
                     [](const auto& a, const auto& b) { return a.pts < b.pts; });
    // Two packets claiming one time cannot both be addressed; keep the first read.
    index.frames.erase(std::unique(index.frames.begin(), index.frames.end(),
                                   [](const auto& a, const auto& b) { return a.pts == b.pts; }),
                       index.frames.end());
    index.FindKeys();
    return index;
}

// When reading stopped early, the frames shown after a missing one (a B-frame that was never
// read) would take its number: the index ends at the first gap in the frame times.
void EndAtFirstGap(ClipIndex& index) {
    if (index.frames.size() < 3) {
        return;
    }
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < index.frames.size(); ++i) {
        steps.push_back(index.frames[i].pts - index.frames[i - 1].pts);
    }
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    const std::int64_t usual = steps[steps.size() / 2];
    for (std::size_t i = 1; i < index.frames.size(); ++i) {
        if (2 * (index.frames[i].pts - index.frames[i - 1].pts) > 3 * usual) {
            index.frames.resize(i);
            break;
        }
    }
    index.FindKeys();
}

// The length the container states, in frames, or 0 when it states none.
std::int64_t DeclaredFrames(const AVFormatContext* format, const AVStream* stream, double frameRate) {
    if (stream->nb_frames > 0) {
        return stream->nb_frames;
    }
    double seconds = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        seconds = stream->duration * av_q2d(stream->time_base);
    } else if (format->nb_streams == 1 && format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        seconds = format->duration / double(AV_TIME_BASE);
    }
    return static_cast<std::int64_t>(seconds * frameRate + 0.5);
}

} // namespace Engine::VideoDetail
