#include "engine/video/VideoDecoder.h"

#include "engine/video/FfmpegHandles.h"
#include "engine/core/LatestMailbox.h"
#include "engine/video/StreamFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace Engine {
namespace {

constexpr int MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = std::int64_t(8192) * 8192;
// Bytes a converted row is padded to, and the slack left after the last one.
constexpr int ROW_ALIGN = 64;

// FFmpeg's own messages would reach standard error from any thread; keep the last error of each
// thread instead, so our one line can give the library's reason.
thread_local std::string t_LastLibraryError;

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
    t_LastLibraryError = text;
}

void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(KeepLibraryError); });
}

std::string AvError(int code) {
    return Ffmpeg::ErrorText(code);
}

struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatDeleter>;
using Ffmpeg::CodecPtr;
using Ffmpeg::FramePtr;
using Ffmpeg::PacketPtr;
using Ffmpeg::ScalerPtr;

std::int64_t PacketTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

bool AbsurdSize(int width, int height) {
    return width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
           std::int64_t(width) * height > MAX_PIXELS;
}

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
        t_LastLibraryError.clear();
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
        if (!t_LastLibraryError.empty() || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            problem = "corrupt data " + after;
            if (!t_LastLibraryError.empty()) {
                problem += " (" + t_LastLibraryError + ")";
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

// Recently decoded frames, least recently used dropped first once over the byte budget.
class FrameCache {
public:
    explicit FrameCache(std::size_t budget) : m_Budget(budget) {}

    AVFrame* Find(std::int64_t index) {
        auto it = m_Where.find(index);
        if (it == m_Where.end()) {
            return nullptr;
        }
        m_Entries.splice(m_Entries.begin(), m_Entries, it->second);
        return it->second->frame.get();
    }
    bool Contains(std::int64_t index) const { return m_Where.count(index) != 0; }

    // Takes the frame's buffers; `decoded` is left blank. Returns the bytes the frame holds.
    std::size_t Put(std::int64_t index, AVFrame* decoded) {
        if (auto it = m_Where.find(index); it != m_Where.end()) {
            m_Bytes -= it->second->bytes;
            m_Entries.erase(it->second);
            m_Where.erase(it);
        }
        FramePtr kept(av_frame_alloc());
        av_frame_move_ref(kept.get(), decoded);
        std::size_t bytes = 0;
        for (AVBufferRef* buffer : kept->buf) {
            bytes += buffer ? buffer->size : 0;
        }
        m_Entries.push_front({index, std::move(kept), bytes});
        m_Where[index] = m_Entries.begin();
        m_Bytes += bytes;
        // The newest frame always stays, however small the budget.
        while (m_Bytes > m_Budget && m_Entries.size() > 1) {
            m_Bytes -= m_Entries.back().bytes;
            m_Where.erase(m_Entries.back().index);
            m_Entries.pop_back();
        }
        return bytes;
    }

private:
    struct Entry {
        std::int64_t index;
        FramePtr frame;
        std::size_t bytes;
    };
    std::size_t m_Budget;
    std::size_t m_Bytes = 0;
    std::list<Entry> m_Entries;
    std::unordered_map<std::int64_t, std::list<Entry>::iterator> m_Where;
};

// A demuxer and a one-thread decoder moving forward through the clip from a keyframe.
class Cursor {
public:
    std::string Open(const std::string& path) {
        OpenedClip clip;
        if (std::string problem = OpenClip(path, clip); !problem.empty()) {
            return problem;
        }
        m_Format = std::move(clip.format);
        m_Stream = clip.stream;
        m_Codec.reset(avcodec_alloc_context3(clip.decoder));
        avcodec_parameters_to_context(m_Codec.get(), m_Format->streams[m_Stream]->codecpar);
        // Frame threads would have to refill their pipeline after every seek.
        m_Codec->thread_count = 1;
        const int result = avcodec_open2(m_Codec.get(), clip.decoder, nullptr);
        if (result < 0) {
            return "cannot start the decoder (" + AvError(result) + ")";
        }
        m_Packet.reset(av_packet_alloc());
        return {};
    }

    // The last frame handed out since the last seek, or -1.
    std::int64_t LastOut() const { return m_LastOut; }

    // Places the cursor so that the next packet fed to the decoder is the keyframe `key`.
    void Seek(const ClipIndex& index, std::int64_t key) {
        const auto& entry = index.frames[static_cast<std::size_t>(key)];
        std::int64_t time = entry.pts;
        if (entry.dts != AV_NOPTS_VALUE) {
            time = std::min(time, entry.dts);
        }
        avcodec_flush_buffers(m_Codec.get());
        m_InputEnded = false;
        m_LastOut = -1;
        // Backward lands on the keyframe or one before it; the packets before ours are skipped
        // unread by the decoder.
        if (av_seek_frame(m_Format.get(), m_Stream, time, AVSEEK_FLAG_BACKWARD) < 0) {
            avformat_seek_file(m_Format.get(), m_Stream, INT64_MIN, INT64_MIN, time, 0);
        }
        m_SkipBefore = entry.decodeOrder;
    }

    // Decodes the next frame in presentation order into `frame` and returns its number; -1 once
    // the stream has ended. Problems met on the way are left in `problem`.
    std::int64_t Next(const ClipIndex& index, AVFrame* frame, std::string& problem) {
        for (int guard = 0; guard < 100000; ++guard) {
            int result = avcodec_receive_frame(m_Codec.get(), frame);
            if (result == 0) {
                std::int64_t time = frame->best_effort_timestamp;
                if (time == AV_NOPTS_VALUE) {
                    time = frame->pts;
                }
                const std::int64_t number = index.FrameOf(time);
                if (number < 0) {
                    // A frame the index does not know (past a fault where indexing stopped).
                    av_frame_unref(frame);
                    continue;
                }
                m_LastOut = number;
                return number;
            }
            if (result == AVERROR_EOF) {
                return -1;
            }
            if (result != AVERROR(EAGAIN)) {
                problem = "a frame does not decode (" + Reason(result) + ")";
                continue;
            }
            if (m_InputEnded) {
                return -1;
            }
            result = av_read_frame(m_Format.get(), m_Packet.get());
            if (result < 0) {
                if (result != AVERROR_EOF) {
                    problem = "unreadable while decoding (" + AvError(result) + ")";
                }
                avcodec_send_packet(m_Codec.get(), nullptr);
                m_InputEnded = true;
                continue;
            }
            if (m_Packet->stream_index != m_Stream || Skipped(index)) {
                av_packet_unref(m_Packet.get());
                continue;
            }
            const std::int64_t time = PacketTime(m_Packet.get());
            t_LastLibraryError.clear();
            result = avcodec_send_packet(m_Codec.get(), m_Packet.get());
            av_packet_unref(m_Packet.get());
            // A decoder that conceals damage still hands out a picture, but says so in its log.
            if ((result < 0 && result != AVERROR(EAGAIN)) || !t_LastLibraryError.empty()) {
                problem = WhichFrame(index, time) + " is damaged (" + Reason(result) + ")";
            }
        }
        return -1;
    }

private:
    // Packets before the keyframe a seek aimed at are dropped unread.
    bool Skipped(const ClipIndex& index) {
        if (m_SkipBefore < 0) {
            return false;
        }
        const std::int64_t number = index.FrameOf(PacketTime(m_Packet.get()));
        if (number < 0 || index.frames[static_cast<std::size_t>(number)].decodeOrder < m_SkipBefore) {
            return true;
        }
        m_SkipBefore = -1;
        return false;
    }

    // A packet past the indexed frames (or between them) has no number of its own.
    static std::string WhichFrame(const ClipIndex& index, std::int64_t time) {
        if (time == AV_NOPTS_VALUE) {
            return "a frame without a timestamp";
        }
        if (const std::int64_t number = index.FrameOf(time); number >= 0) {
            return "frame " + std::to_string(number);
        }
        return "a frame near frame " + std::to_string(index.NearestFrame(time));
    }

    static std::string Reason(int code) {
        std::string reason = code < 0 && code != AVERROR(EAGAIN) ? AvError(code) : std::string();
        if (!t_LastLibraryError.empty()) {
            reason += (reason.empty() ? "" : ": ") + t_LastLibraryError;
            t_LastLibraryError.clear();
        }
        return reason;
    }

    FormatPtr m_Format;
    CodecPtr m_Codec;
    PacketPtr m_Packet;
    int m_Stream = -1;
    bool m_InputEnded = false;
    std::int64_t m_LastOut = -1;
    std::int64_t m_SkipBefore = -1;
};

} // namespace

struct VideoDecoderShared {
    enum class State { Opening, Ready, Failed };

    VideoDecoderShared(std::string clipPath, VideoDecoderOptions clipOptions)
        : path(std::move(clipPath)), options(clipOptions), mailbox(3) {}

    const std::string path;
    const VideoDecoderOptions options;
    LatestMailbox<VideoFrame> mailbox;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    State state = State::Opening;
    bool stop = false;
    bool playing = false;
    bool playingChanged = false;
    bool idle = false; // the worker waits with every ask answered and nothing to read ahead
    std::int64_t requested = 0;
    std::uint64_t requestSerial = 0;
    std::vector<std::string> problems;
    std::set<std::string> reported;

    // Written by the worker before the state turns Ready, read-only after.
    ClipIndex index;
    double frameRate = 0;
    int width = 0;
    int height = 0;
    StreamFacts facts;
    std::atomic<std::uint64_t> frameCount{0};

    std::atomic<std::uint64_t> decodedFrames{0};
    std::atomic<std::uint64_t> cacheHits{0};
    std::atomic<std::uint64_t> seeks{0};
    std::atomic<std::uint64_t> delivered{0};

    std::thread worker;

    // Worker: keeps a problem for the main thread, each distinct line once.
    void Report(const std::string& problem) {
        std::lock_guard lock(mutex);
        if (reported.insert(problem).second) {
            problems.push_back(problem);
        }
    }
    // The count is published after the state, so a count read non-zero means ready.
    void Settle(State settled, std::uint64_t frames) {
        {
            std::lock_guard lock(mutex);
            state = settled;
            frameCount.store(frames);
        }
        changed.notify_all();
    }
    std::int64_t Clamp(std::int64_t frame) const {
        const auto count = static_cast<std::int64_t>(frameCount.load());
        return std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, count - 1));
    }
};

namespace {

// The worker's side: owns the demuxer, decoder, cache and scaler, all on its one thread.
class DecodeWorker {
public:
    using Shared = VideoDecoderShared;

    explicit DecodeWorker(Shared& shared) : m_Shared(shared), m_Cache(shared.options.cacheBytes) {}

    void Run() {
        QuietLibraryLog();
        if (!Open()) {
            m_Shared.Settle(VideoDecoderShared::State::Failed, 0);
            return;
        }
        m_Shared.Settle(VideoDecoderShared::State::Ready, m_Shared.index.frames.size());
        m_Scratch.reset(av_frame_alloc());
        bool moreWork = false;
        for (;;) {
            std::int64_t target = 0;
            bool fresh = false;
            bool playing = false;
            {
                std::unique_lock lock(m_Shared.mutex);
                if (!moreWork) {
                    m_Shared.idle = true;
                    m_Shared.changed.notify_all();
                    m_Shared.changed.wait(lock, [&] {
                        return m_Shared.stop || m_Shared.requestSerial != m_Seen || m_Shared.playingChanged;
                    });
                    m_Shared.idle = false;
                }
                if (m_Shared.stop) {
                    return;
                }
                m_Shared.playingChanged = false;
                playing = m_Shared.playing;
                fresh = m_Shared.requestSerial != m_Seen;
                m_Seen = m_Shared.requestSerial;
                target = m_Shared.requested;
            }
            if (fresh) {
                Deliver(m_Shared.Clamp(target));
                moreWork = playing;
            } else {
                moreWork = playing && ReadAhead();
            }
        }
    }

private:
    enum class Outcome { Found, Superseded, Failed };

    bool Open() {
        OpenedClip clip;
        if (std::string problem = OpenClip(m_Shared.path, clip); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        std::string indexProblem;
        ClipIndex index = BuildIndex(clip.format.get(), clip.stream, indexProblem);
        if (!indexProblem.empty()) {
            m_Shared.Report(indexProblem);
        }
        if (index.frames.empty()) {
            if (indexProblem.empty()) {
                m_Shared.Report("no frames");
            }
            return false;
        }
        const AVStream* stream = clip.format->streams[clip.stream];
        // Before anything is decoded: a decoder would try to allocate what the clip claims.
        if (std::string problem = SizeProblem(stream->codecpar); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        m_Shared.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        const std::int64_t declared = DeclaredFrames(clip.format.get(), stream, m_Shared.frameRate);
        const auto counted = static_cast<std::int64_t>(index.frames.size());
        if (indexProblem.empty() && declared > counted + 1) {
            m_Shared.Report("ends early: " + std::to_string(counted) + " frames of the " +
                            std::to_string(declared) + " it declares");
        }
        if (!indexProblem.empty() || declared > counted + 1) {
            EndAtFirstGap(index);
        }
        m_Shared.width = stream->codecpar->width;
        m_Shared.height = stream->codecpar->height;
        m_Shared.facts = ReadStreamFacts(stream);
        m_Shared.index = std::move(index);
        if (std::string problem = m_Cursor.Open(m_Shared.path); !problem.empty()) {
            m_Shared.Report(problem);
            return false;
        }
        return true;
    }

    const ClipIndex& Index() const { return m_Shared.index; }

    struct Ask {
        std::int64_t frame;
        std::uint64_t serial;
    };
    // An ask newer than the one being worked on, if any; frame -1 when the decoder is closing.
    std::optional<Ask> Newer() {
        std::lock_guard lock(m_Shared.mutex);
        if (m_Shared.stop) {
            return Ask{-1, m_Seen};
        }
        if (m_Shared.requestSerial == m_Seen) {
            return std::nullopt;
        }
        return Ask{m_Shared.requested, m_Shared.requestSerial};
    }

    // Damage met while decoding is told once a clip: one line, not one a frame.
    void ReportDecodeProblem(const std::string& problem) {
        if (!m_DecodeProblemTold) {
            m_DecodeProblemTold = true;
            m_Shared.Report(problem);
        }
    }

    // Going on from where the decoder stands beats seeking when no keyframe lies between.
    bool CanWalkTo(std::int64_t target) const {
        const std::int64_t last = m_Cursor.LastOut();
        return last >= 0 && target > last && Index().KeyAtOrBefore(target) <= last + 1;
    }

    void Deliver(std::int64_t target) {
        AVFrame* picture = m_Cache.Find(target);
        if (picture) {
            ++m_Shared.cacheHits;
        } else {
            const Outcome outcome = DecodeTo(target, true);
            if (outcome == Outcome::Superseded) {
                return;
            }
            if (outcome == Outcome::Failed) {
                Post(target, nullptr);
                return;
            }
            picture = m_Cache.Find(target);
        }
        Post(target, picture);
    }

    // Decodes forward to `target` (which a newer ask may move further on), leaving every frame on
    // the way in the cache. Each frame's number comes from its timestamp, so landing is exact.
    Outcome DecodeTo(std::int64_t& target, bool followAsks) {
        std::int64_t key = Index().KeyAtOrBefore(target);
        if (!CanWalkTo(target)) {
            m_Cursor.Seek(Index(), key);
            ++m_Shared.seeks;
        }
        for (int attempt = 0;;) {
            std::string problem;
            const std::int64_t number = m_Cursor.Next(Index(), m_Scratch.get(), problem);
            if (!problem.empty()) {
                ReportDecodeProblem(problem);
            }
            if (number >= 0) {
                ++m_Shared.decodedFrames;
                m_FrameBytes = m_Cache.Put(number, m_Scratch.get());
                if (number == target) {
                    return Outcome::Found;
                }
            }
            if (number < 0 || number > target) {
                // The target never came out: start again from an earlier keyframe, once or twice.
                if (attempt >= 2 || key == 0) {
                    ReportDecodeProblem("frame " + std::to_string(target) + " does not decode");
                    return Outcome::Failed;
                }
                key = attempt == 0 ? Index().KeyAtOrBefore(key - 1) : 0;
                ++attempt;
                m_Cursor.Seek(Index(), key);
                ++m_Shared.seeks;
                continue;
            }
            if (!followAsks) {
                continue;
            }
            if (const auto newer = Newer()) {
                if (newer->frame < 0) {
                    return Outcome::Superseded;
                }
                const std::int64_t next = m_Shared.Clamp(newer->frame);
                if (next == target || (next > number && CanWalkTo(next))) {
                    m_Seen = newer->serial;
                    target = next;
                } else {
                    return Outcome::Superseded;
                }
            }
        }
    }

    // Decodes one frame after the current one that is not cached yet; false when none is left.
    // Each frame is read ahead at most once a delivery, and no further than half the cache holds,
    // so a cache too small for the read-ahead cannot make the worker decode round in circles.
    bool ReadAhead() {
        const auto count = static_cast<std::int64_t>(m_Shared.frameCount.load());
        std::int64_t reach = m_Shared.options.readAhead;
        if (m_FrameBytes > 0) {
            reach = std::min<std::int64_t>(
                reach, static_cast<std::int64_t>(m_Shared.options.cacheBytes / 2 / m_FrameBytes));
        }
        const std::int64_t last = std::min(count - 1, m_Delivered + reach);
        for (std::int64_t frame = std::max(m_Delivered, m_AheadReached) + 1; frame <= last; ++frame) {
            if (m_Cache.Contains(frame)) {
                continue;
            }
            std::int64_t target = frame;
            DecodeTo(target, false);
            m_AheadReached = frame;
            return true;
        }
        return false;
    }

    void Post(std::int64_t target, const AVFrame* picture) {
        VideoFrame out = m_Shared.mailbox.Acquire();
        out.index = target;
        out.failed = !picture || !Convert(picture, out);
        m_Delivered = target;
        m_AheadReached = target;
        ++m_Shared.delivered;
        m_Shared.mailbox.Post(std::move(out));
    }

    bool Convert(const AVFrame* picture, VideoFrame& out) {
        if (AbsurdSize(picture->width, picture->height)) {
            m_Shared.Report("absurd dimensions " + std::to_string(picture->width) + "x" +
                            std::to_string(picture->height) + " in frame " + std::to_string(out.index));
            return false;
        }
        m_Scaler.reset(sws_getCachedContext(
            m_Scaler.release(), picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
            picture->width, picture->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_Scaler) {
            m_Shared.Report("cannot convert its pictures");
            return false;
        }
        out.width = picture->width;
        out.height = picture->height;
        // The scaler's vector code writes whole blocks of pixels: past the end of a row that is
        // not a multiple of the block, and so past the end of a tight buffer on the last row.
        out.stride = FFALIGN(out.width * 4, ROW_ALIGN);
        out.pixels.resize(static_cast<std::size_t>(out.stride) * out.height + ROW_ALIGN);
        std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {out.stride, 0, 0, 0};
        sws_scale(m_Scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
        return true;
    }

    Shared& m_Shared;
    Cursor m_Cursor;
    FrameCache m_Cache;
    FramePtr m_Scratch;
    ScalerPtr m_Scaler;
    std::uint64_t m_Seen = 0;
    std::int64_t m_Delivered = -1;
    std::int64_t m_AheadReached = -1;
    std::size_t m_FrameBytes = 0;
    bool m_DecodeProblemTold = false;
};

} // namespace

VideoDecoder::VideoDecoder(std::string path, VideoDecoderOptions options)
    : m_Shared(std::make_shared<VideoDecoderShared>(std::move(path), options)) {
    m_Shared->worker = std::thread([shared = m_Shared.get()] {
        DecodeWorker worker(*shared);
        worker.Run();
    });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->stop = true;
    }
    m_Shared->changed.notify_all();
    m_Shared->mailbox.Close();
    m_Shared->worker.join();
}

const std::string& VideoDecoder::Path() const {
    return m_Shared->path;
}

bool VideoDecoder::IsReady() const {
    std::lock_guard lock(m_Shared->mutex);
    return m_Shared->state == VideoDecoderShared::State::Ready;
}

bool VideoDecoder::HasFailed() const {
    std::lock_guard lock(m_Shared->mutex);
    return m_Shared->state == VideoDecoderShared::State::Failed;
}

bool VideoDecoder::WaitUntilSettled(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_Shared->mutex);
    return m_Shared->changed.wait_for(lock, timeout,
                                      [&] { return m_Shared->state != VideoDecoderShared::State::Opening; });
}

bool VideoDecoder::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_Shared->mutex);
    return m_Shared->changed.wait_for(lock, timeout, [&] {
        return m_Shared->idle || m_Shared->state == VideoDecoderShared::State::Failed;
    });
}

std::uint64_t VideoDecoder::FrameCount() const {
    return m_Shared->frameCount.load();
}

std::vector<std::int64_t> VideoDecoder::Keyframes() const {
    return IsReady() ? m_Shared->index.keys : std::vector<std::int64_t>{};
}

double VideoDecoder::FrameRate() const {
    return IsReady() ? m_Shared->frameRate : 0;
}
int VideoDecoder::Width() const {
    return IsReady() ? m_Shared->width : 0;
}
int VideoDecoder::Height() const {
    return IsReady() ? m_Shared->height : 0;
}
StreamFacts VideoDecoder::Facts() const {
    return IsReady() ? m_Shared->facts : StreamFacts{};
}

std::vector<double> VideoDecoder::FrameTimes() const {
    std::vector<double> times;
    if (IsReady()) {
        times.reserve(m_Shared->index.frames.size());
        for (const auto& frame : m_Shared->index.frames) {
            times.push_back(static_cast<double>(frame.pts) * m_Shared->facts.timeBase);
        }
    }
    return times;
}

void VideoDecoder::Request(std::int64_t index) {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->requested = index;
        ++m_Shared->requestSerial;
        m_Shared->idle = false;
    }
    m_Shared->changed.notify_all();
}

void VideoDecoder::SetPlaying(bool playing) {
    {
        std::lock_guard lock(m_Shared->mutex);
        if (m_Shared->playing == playing) {
            return;
        }
        m_Shared->playing = playing;
        m_Shared->playingChanged = true;
        m_Shared->idle = false;
    }
    m_Shared->changed.notify_all();
}

std::optional<VideoFrame> VideoDecoder::TakeFrame() {
    return m_Shared->mailbox.TryTake();
}

std::optional<VideoFrame> VideoDecoder::WaitForFrame(std::int64_t index, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!WaitUntilSettled(timeout) || FrameCount() == 0) {
        return std::nullopt;
    }
    const std::int64_t wanted = m_Shared->Clamp(index);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return std::nullopt;
        }
        std::optional<VideoFrame> frame = m_Shared->mailbox.WaitTake(left);
        if (!frame) {
            return std::nullopt;
        }
        if (frame->index == wanted) {
            return frame;
        }
        Recycle(std::move(*frame));
    }
}

void VideoDecoder::Recycle(VideoFrame frame) {
    m_Shared->mailbox.Recycle(std::move(frame));
}

std::vector<std::string> VideoDecoder::TakeProblems() {
    std::vector<std::string> problems;
    std::lock_guard lock(m_Shared->mutex);
    problems.swap(m_Shared->problems);
    return problems;
}

VideoDecoderStats VideoDecoder::Stats() const {
    return {m_Shared->decodedFrames.load(), m_Shared->cacheHits.load(), m_Shared->seeks.load(),
            m_Shared->delivered.load()};
}

} // namespace Engine
