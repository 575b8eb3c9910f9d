/*
 * Decodes a clip's audio with FFmpeg and adds it to the mixer's buffer on demand. MixInto calls
 * DecodeMore until enough samples are queued; DecodeMore feeds packets to the decoder, resamples
 * each frame and hands it to Append, which lines it up with the clip's clock. m_TailTime follows
 * the end of the queue and m_NextTime its reading end. Start must come before any sound: it
 * empties the queue, seeks and resets decoder and resampler together. A null m_State means there
 * is nothing to decode, and DecodeMore and Append must not be called then.
 */
#include "engine/video/ClipAudio.h"

#include "engine/video/FfmpegHandles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// avformat_close_input closes the file as well as freeing the context; it nulls the pointer it is
// given, here just the local parameter.
struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// A gap in the track's timestamps is filled with silence, up to this much; past it the clock
// simply jumps (a damaged or deliberately sparse track).
constexpr double MAX_GAP_SECONDS = 10;

} // namespace

// Members are destroyed in reverse order, so the container, declared first, is closed last.
struct ClipAudioState {
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    Ffmpeg::CodecPtr codec;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    Ffmpeg::PacketPtr packet{av_packet_alloc()};
    Ffmpeg::FramePtr frame{av_frame_alloc()};
    std::vector<float> converted;
    int stream = -1;
    double timeBase = 0;
    double skipUntil = 0; // samples before this clip time are not sounded (a seek's landing)
    // Set once the container has no more packets; from then on the decoder only gives out what it
    // still holds.
    bool draining = false;
};

// Every failure resets m_State, which is what HasSound reports. m_Problem is set only once an
// audio track has been found, so a clip without one is silent with no complaint.
ClipAudio::ClipAudio(const std::string& path) : m_State(std::make_unique<ClipAudioState>()) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        m_State.reset();
        return; // the picture's decoder tells of a file that cannot be opened
    }
    ClipAudioState& s = *m_State;
    // Owned from here on, so each early return below also closes the file.
    s.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        m_State.reset();
        return;
    }
    // The first audio track, as the file lists them.
    for (unsigned i = 0; i < raw->nb_streams && s.stream < 0; ++i) {
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.stream = static_cast<int>(i);
        }
    }
    if (s.stream < 0) {
        m_State.reset();
        return;
    }
    AVStream* stream = raw->streams[s.stream];
    // Asks the demuxer to drop the packets of all other streams, so that pulling sound does not
    // carry the picture's data along.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        raw->streams[i]->discard = static_cast<int>(i) == s.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // Seconds per timestamp tick: at 1/1000, a stamp of 2500 is clip time 2.5.
    s.timeBase = av_q2d(stream->time_base);
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        m_Problem = "no decoder for its sound; it plays silent";
        m_State.reset();
        return;
    }
    s.codec.reset(avcodec_alloc_context3(decoder));
    int result = avcodec_parameters_to_context(s.codec.get(), stream->codecpar);
    if (result >= 0) {
        // Tells the decoder which unit the packet timestamps are in; it must be set before the
        // decoder is opened.
        s.codec->pkt_timebase = stream->time_base;
        result = avcodec_open2(s.codec.get(), decoder, nullptr);
    }
    if (result < 0 || s.codec->sample_rate <= 0 || s.codec->ch_layout.nb_channels <= 0) {
        m_Problem = "its sound does not decode" + (result < 0 ? " (" + Ffmpeg::ErrorText(result) + ")" : "") +
                    "; it plays silent";
        m_State.reset();
        return;
    }
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The output is interleaved float. Its stereo layout has to agree with AudioMixer::CHANNELS,
    // by which the buffers in DecodeMore and Append are sized.
    result = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, AudioMixer::RATE, &s.codec->ch_layout,
                                 s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr);
    s.resampler.reset(resampler);
    if (result < 0 || swr_init(resampler) < 0) {
        m_Problem = "its sound cannot be converted; it plays silent";
        m_State.reset();
    }
}

ClipAudio::~ClipAudio() = default;

bool ClipAudio::HasSound() const {
    return m_State != nullptr;
}

const std::string& ClipAudio::Problem() const {
    return m_Problem;
}

void ClipAudio::Start(double seconds) {
    m_Samples.clear();
    m_Read = 0;
    m_NextTime = m_TailTime = seconds;
    m_Ended = false;
    m_Sounding = true;
    // Without a track the source still counts as sounding, so its clock runs from `seconds` while
    // it adds nothing.
    if (!m_State) {
        m_Ended = true;
        return;
    }
    ClipAudioState& s = *m_State;
    s.skipUntil = seconds;
    s.draining = false;
    // Rounding down and seeking backward aim at or before the wanted time; Append then cuts the
    // surplus up to skipUntil. A negative time seeks to 0.
    const auto target = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) / s.timeBase));
    av_seek_frame(s.format.get(), s.stream, target, AVSEEK_FLAG_BACKWARD);
    // Drops frames from the old position, and lets a decoder that was drained to its end accept
    // packets again.
    avcodec_flush_buffers(s.codec.get());
    // The resampler's history belongs to the old position.
    swr_close(s.resampler.get());
    // Closing keeps the options set in the constructor, so this restores the same conversion with
    // empty buffers.
    swr_init(s.resampler.get());
}

void ClipAudio::Stop() {
    m_Sounding = false;
}

// Takes `frames` stereo frames that begin at clip time `start`, and leaves m_TailTime at the end
// of what it queued.
void ClipAudio::Append(const float* samples, int frames, double start) {
    ClipAudioState& s = *m_State;
    // Only the few samples not sounded yet move down; the queue stays small.
    m_Samples.erase(m_Samples.begin(), m_Samples.begin() + static_cast<std::ptrdiff_t>(m_Read));
    m_Read = 0;
    // What lies before the landing of a seek is not heard.
    if (start < s.skipUntil) {
        // For a landing at 2.5 and a piece from 2.48, at a rate of 48000, 960 frames are cut; a
        // piece of 1024 keeps 64. The limit to `frames` covers a piece that lies wholly before the
        // landing.
        const auto skip = std::min<std::int64_t>(frames, std::llround((s.skipUntil - start) * AudioMixer::RATE));
        samples += skip * AudioMixer::CHANNELS;
        frames -= static_cast<int>(skip);
        start += static_cast<double>(skip) / AudioMixer::RATE;
    }
    // skipUntil stays set here, so the next piece is cut against the same landing.
    if (frames <= 0) {
        return;
    }
    const double gap = start - m_TailTime;
    // A gap shorter than one sample is rounding and gets no silence.
    if (gap * AudioMixer::RATE >= 1 && gap <= MAX_GAP_SECONDS) {
        m_Samples.insert(m_Samples.end(), static_cast<std::size_t>(std::llround(gap * AudioMixer::RATE)) *
                                              AudioMixer::CHANNELS,
                         0.0f);
    } else if (gap > MAX_GAP_SECONDS && m_Read == m_Samples.size()) {
        m_NextTime = start;
    }
    m_Samples.insert(m_Samples.end(), samples, samples + static_cast<std::size_t>(frames) * AudioMixer::CHANNELS);
    // A piece whose stamp lies before the tail still joins on at the end, so the tail never runs
    // backwards: tail 5.0 and a piece of 0.1 seconds stamped 4.9 give 5.1.
    m_TailTime = std::max(m_TailTime, start) + static_cast<double>(frames) / AudioMixer::RATE;
    // The landing is done; from here on only samples before clip time 0 are cut.
    s.skipUntil = 0;
}

// Takes a frame if the decoder has one, otherwise feeds it one more packet and tries again. True
// means a piece was converted, though Append may have cut all of it, so the caller has to check
// the queue and call again.
bool ClipAudio::DecodeMore() {
    ClipAudioState& s = *m_State;
    for (;;) {
        const int received = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (received == 0) {
            AVFrame* frame = s.frame.get();
            const std::int64_t stamp = frame->best_effort_timestamp;
            // A frame without a timestamp is taken to follow directly on the last one.
            const double start = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * s.timeBase : m_TailTime;
            // This is an upper bound that includes samples the resampler holds back; swr_convert
            // returns the number really made.
            const int room = swr_get_out_samples(s.resampler.get(), frame->nb_samples);
            s.converted.resize(static_cast<std::size_t>(std::max(room, 0)) * AudioMixer::CHANNELS);
            auto* out = reinterpret_cast<std::uint8_t*>(s.converted.data());
            const int made = swr_convert(s.resampler.get(), &out, room,
                                         const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            if (made > 0) {
                Append(s.converted.data(), made, start);
                return true;
            }
            // The resampler kept all the input for later, so another frame is needed.
            continue;
        }
        if (received == AVERROR_EOF) {
            return false;
        }
        // With no packets left to feed, any further decoder error has to end the loop here.
        if (s.draining) {
            return false;
        }
        const int read = av_read_frame(s.format.get(), s.packet.get());
        // A read error counts as the end of the track, just like the end of the file. The null
        // packet makes the decoder release its delayed frames.
        if (read < 0) {
            s.draining = true;
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            // A damaged packet is passed over; the gap it leaves is filled with silence.
            avcodec_send_packet(s.codec.get(), s.packet.get());
        }
        // Each packet read has to be released, those of other streams included, before the next
        // read reuses it.
        av_packet_unref(s.packet.get());
    }
}

// Adds to `mix` without clearing it, so other sources in the buffer are kept.
void ClipAudio::MixInto(float* mix, int frames) {
    if (!m_Sounding) {
        return;
    }
    // Counted in single floats: 480 stereo frames are 960.
    const std::size_t wanted = static_cast<std::size_t>(frames) * AudioMixer::CHANNELS;
    while (m_State && !m_Ended && m_Samples.size() - m_Read < wanted) {
        m_Ended = !DecodeMore();
    }
    // Less than wanted only once the track has ended; the rest of `mix` is left as it was.
    const std::size_t have = std::min(wanted, m_Samples.size() - m_Read);
    for (std::size_t i = 0; i < have; ++i) {
        mix[i] += m_Samples[m_Read + i] * m_Volume;
    }
    // Played samples stay in the vector until the next Append or Start removes them.
    m_Read += have;
    // Past the end of the track the clock runs on through the silence.
    m_NextTime += static_cast<double>(frames) / AudioMixer::RATE;
}

} // namespace Engine
