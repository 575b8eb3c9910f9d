/*
 * Writes a drawn clip to a container file through FFmpeg, with an optional mono sound track. Write
 * checks the options, then WriteInPlace has WriteTo build the file under a temporary name and
 * renames it once complete. WriteTo sets up the encoders and streams before the header, then per
 * frame draws RGB, converts it, encodes it and lets Sound catch up, and at the end flushes the
 * encoders and writes the trailer. Video and sound share one list of frame start times, which
 * keeps them aligned at constant and variable rates alike. Failures come back as false with a
 * reason in the error text.
 */
#include "tools/ClipWriter.h"

#include "engine/video/FfmpegHandles.h"
#include "tools/ClipMuxing.h"
#include "tools/ClipScene.h"
#include "tools/FrameBlocks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Tovik {
namespace {

using namespace ClipMuxing;

constexpr int SAMPLE_RATE = 48000;
constexpr double MARK_TONE_HZ = 660.0;
// Must stay divisible by 3, because FrameTimes splits the cycle into three equal parts.
constexpr int VFR_CYCLE = 30;

// Frame start times in ticks of 1/(fps * ticksPerFrame) seconds, plus the end of the last frame.
std::vector<std::int64_t> FrameTimes(const ClipOptions& options, int& ticksPerFrame) {
    // Variable rate counts in half frames, so that a frame at twice the rate still lasts a whole
    // tick.
    ticksPerFrame = options.variableRate ? 2 : 1;
    std::vector<std::int64_t> times{0};
    for (int number = 0; number < options.frames; ++number) {
        int duration = ticksPerFrame;
        if (options.variableRate) {
            // Part 0, 1 or 2 of the 30-frame cycle: frame 17 is in part 1 and lasts 4 ticks, half
            // the normal rate. A full cycle takes 20 + 40 + 10 = 70 ticks, as long as 35 normal
            // frames.
            const int part = number % VFR_CYCLE / (VFR_CYCLE / 3);
            duration = part == 0 ? 2 : part == 1 ? 4 : 1;
        }
        // Leaves one entry more than there are frames, so times[number + 1] is valid for the last
        // frame too.
        times.push_back(times.back() + duration);
    }
    return times;
}

// Only fills in the settings. The caller still adds the global header flag where the container
// wants it, and then opens the codec; both must happen in that order. Returns null with a reason
// if the encoder does not take the pixel format.
Engine::Ffmpeg::CodecPtr OpenVideo(const ClipOptions& options, Box box, const AVCodec* encoder, int ticksPerFrame,
                                   std::string& error) {
    Engine::Ffmpeg::CodecPtr codec(avcodec_alloc_context3(encoder));
    codec->width = options.width;
    codec->height = options.height;
    codec->time_base = AVRational{1, options.fps * ticksPerFrame};
    codec->framerate = AVRational{options.fps, 1};
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // One encoder thread: the same bytes on every machine, whatever its cores.
    codec->thread_count = 1;
    // Square pixels said outright, so every reader states the display aspect.
    codec->sample_aspect_ratio = AVRational{1, 1};
    if (options.aspectWidth > 0) {
        // Pixel shape is display aspect divided by frame shape. For 4:3 at 160x96 that is 4 * 96
        // over 3 * 160, reduced to 4:5; 160 columns then show as wide as 128, and 128:96 is 4:3.
        // The 64-bit products match what av_reduce takes.
        av_reduce(&codec->sample_aspect_ratio.num, &codec->sample_aspect_ratio.den,
                  static_cast<std::int64_t>(options.aspectWidth) * options.height,
                  static_cast<std::int64_t>(options.aspectHeight) * options.width, 1 << 16);
    }
    const bool deep = options.bitDepth == 10;
    codec->pix_fmt = deep ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    // AVI has no presentation times of its own, so frames must come in the order they show.
    const int bFrames = box == Box::Avi || options.gop <= 2 ? 0 : 2;
    const std::string gop = std::to_string(options.gop);
    if (options.codec == "mjpeg") {
        // Replaces the format chosen above with full-range 4:2:0. No gop is set, since an MJPEG
        // frame never depends on another.
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // Fixed quality instead of a bit rate: quantiser 3, given in FFmpeg's lambda units.
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 3;
    } else if (options.codec == "h264") {
        codec->gop_size = options.gop;
        codec->keyint_min = options.gop;
        codec->max_b_frames = bFrames;
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "20", 0);
        // Keyframes exactly every gop frames, closed groups, and the B-frames always used.
        av_opt_set(codec->priv_data, "x264-params", "scenecut=0:open-gop=0:b-adapt=0:log-level=error", 0);
    } else if (options.codec == "hevc") {
        codec->gop_size = options.gop;
        codec->keyint_min = options.gop;
        codec->max_b_frames = bFrames;
        av_opt_set(codec->priv_data, "preset", "superfast", 0);
        av_opt_set(codec->priv_data, "crf", "24", 0);
        // Built as text because the interval and the B-frame count change with the options; both
        // repeat the values set on the codec above.
        const std::string params = "log-level=error:keyint=" + gop + ":min-keyint=" + gop +
                                   ":scenecut=0:open-gop=0:b-adapt=0:bframes=" + std::to_string(bFrames) +
                                   // The filter rows of this x265 leak without SAO.
                                   ":sao=1";
        av_opt_set(codec->priv_data, "x265-params", params.c_str(), 0);
    } else if (options.codec == "vp9") {
        codec->gop_size = options.gop;
        codec->keyint_min = options.gop;
        // With a bit rate of 0 libvpx treats crf as a constant quality; a nonzero rate would act
        // as a cap on it.
        codec->bit_rate = 0;
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(codec->priv_data, "crf", 32, 0);
        // No hidden reference frames: every packet is one frame shown.
        av_opt_set_int(codec->priv_data, "lag-in-frames", 0, 0);
        av_opt_set_int(codec->priv_data, "auto-alt-ref", 0, 0);
    } else {
        // Reached only for av1, because Check lets no other codec name through.
        codec->gop_size = options.gop;
        av_opt_set_int(codec->priv_data, "preset", 12, 0);
        av_opt_set_int(codec->priv_data, "crf", 40, 0);
        // Holds the encoder's own parallelism at 1, in line with thread_count above.
        av_opt_set(codec->priv_data, "svtav1-params", "lp=1", 0);
    }
    // Asked before opening, so the message names the encoder and the format instead of a bare
    // FFmpeg error.
    if (!TakesFormat(encoder, codec->pix_fmt)) {
        error = std::string(encoder->name) + " does not take " + av_get_pix_fmt_name(codec->pix_fmt);
        return nullptr;
    }
    return codec;
}

// A mono sine that sounds while the frame on screen is marked: the sound of --tone and of scenes.
class Sound {
public:
    // toneHz has one pitch per video frame, 0 for silence, and times one entry more, the end of
    // the last frame. tick is the length of one unit in times.
    Sound(const std::vector<double>& toneHz, const std::vector<std::int64_t>& times, AVRational tick)
        : m_ToneHz(toneHz), m_Times(times), m_Tick(tick) {}

    // Must run before the container's header is written, since it adds a stream. It also decides
    // the sample format and the block size that the other methods rely on.
    bool Open(AVFormatContext* output, Box box, std::string& error) {
        const char* name = SoundEncoderName(box);
        const AVCodec* encoder = avcodec_find_encoder_by_name(name);
        if (!encoder) {
            error = std::string("no ") + name + " encoder in this libavcodec";
            return false;
        }
        m_Codec.reset(avcodec_alloc_context3(encoder));
        m_Codec->sample_rate = SAMPLE_RATE;
        m_Codec->time_base = AVRational{1, SAMPLE_RATE};
        av_channel_layout_default(&m_Codec->ch_layout, 1);
        m_Codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // PCM's rate follows from its sample format, so only the compressed codecs are given one.
        if (encoder->id != AV_CODEC_ID_PCM_S16LE) {
            m_Codec->bit_rate = 64000;
        }
        m_Codec->sample_fmt = AV_SAMPLE_FMT_NONE;
        // Goes by our order of preference, not the encoder's: the first wanted format it lists is
        // kept, and the check for NONE stops later matches from replacing it. With one channel,
        // planar and packed samples are laid out alike, so both can be written through data[0].
        for (AVSampleFormat wanted : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P}) {
            for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
                if (*f == wanted && m_Codec->sample_fmt == AV_SAMPLE_FMT_NONE) {
                    m_Codec->sample_fmt = wanted;
                }
            }
        }
        if (m_Codec->sample_fmt == AV_SAMPLE_FMT_NONE) {
            error = std::string(name) + " takes no sample format we write";
            return false;
        }
        // Has to be set before avcodec_open2, which is when the encoder decides where to put its
        // headers.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) {
            m_Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int result = avcodec_open2(m_Codec.get(), encoder, nullptr);
        if (result < 0) {
            error = std::string("cannot start the ") + name + " encoder: " + AvError(result);
            return false;
        }
        m_Stream = avformat_new_stream(output, nullptr);
        if (!m_Stream) {
            error = "cannot make the sound stream";
            return false;
        }
        m_Stream->time_base = m_Codec->time_base;
        avcodec_parameters_from_context(m_Stream->codecpar, m_Codec.get());
        // A frame size of 0 means the encoder takes blocks of any length, as PCM does, so 1024 is
        // used.
        m_FrameSize = m_Codec->frame_size > 0 ? m_Codec->frame_size : 1024;
        m_Frame.reset(av_frame_alloc());
        m_Frame->format = m_Codec->sample_fmt;
        m_Frame->sample_rate = SAMPLE_RATE;
        m_Frame->nb_samples = m_FrameSize;
        av_channel_layout_copy(&m_Frame->ch_layout, &m_Codec->ch_layout);
        if (av_frame_get_buffer(m_Frame.get(), 0) < 0) {
            error = "out of memory";
            return false;
        }
        m_Packet.reset(av_packet_alloc());
        return true;
    }

    // Encodes the sound up to the end of video frame `number`.
    bool WriteThrough(int number, AVFormatContext* output, std::string& error) {
        const std::int64_t end = SampleAt(m_Times[number + 1]);
        // Encodes whole blocks only; the remainder waits for the next frame. With 1600 samples a
        // frame and blocks of 1024, frame 0 yields one block and frame 1 two more, reaching 3072
        // of 3200.
        while (m_Next + m_FrameSize <= end) {
            if (!Encode(m_FrameSize, output, error)) {
                return false;
            }
        }
        return true;
    }

    // Encodes the rest, a short last frame where the encoder takes one, and flushes.
    bool Finish(AVFormatContext* output, std::string& error) {
        // At most one block is left if WriteThrough ran for the last frame, so a single Encode
        // covers it.
        const std::int64_t end = SampleAt(m_Times.back());
        if (m_Next < end) {
            const bool shortLast = m_Codec->codec->capabilities &
                                   (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
            // Encoders that need full blocks get one that runs past the end of the video.
            // NextSample stays on the last frame for those extra samples.
            if (!Encode(shortLast ? static_cast<int>(end - m_Next) : m_FrameSize, output, error)) {
                return false;
            }
        }
        // A null frame tells the encoder that no more is coming; Drain then collects what it held
        // back.
        avcodec_send_frame(m_Codec.get(), nullptr);
        return Drain(m_Codec.get(), output, m_Stream, m_Packet.get(), error);
    }

private:
    std::int64_t SampleAt(std::int64_t ticks) const {
        // Converts the time from the clip's start rather than adding up durations, so rounding
        // does not pile up. At 7 fps one frame ends at sample 6857, while seven end at exactly
        // 48000.
        return av_rescale_q(ticks, m_Tick, AVRational{1, SAMPLE_RATE});
    }

    bool Encode(int samples, AVFormatContext* output, std::string& error) {
        // The encoder may still hold a reference to the previous block; this gives the frame its
        // own buffer instead of overwriting those samples.
        if (av_frame_make_writable(m_Frame.get()) < 0) {
            error = "out of memory";
            return false;
        }
        m_Frame->nb_samples = samples;
        // Has to be taken before the loop, because NextSample moves m_Next on.
        m_Frame->pts = m_Next;
        for (int i = 0; i < samples; ++i) {
            const double value = NextSample();
            switch (m_Codec->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP:
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(m_Frame->data[0])[i] = static_cast<float>(value);
                break;
            default:
                // The level never exceeds 0.5, so the result stays within about 16384 either way
                // and cannot overflow 16 bits.
                reinterpret_cast<std::int16_t*>(m_Frame->data[0])[i] = static_cast<std::int16_t>(std::lround(value * 32767));
                break;
            }
        }
        const int result = avcodec_send_frame(m_Codec.get(), m_Frame.get());
        if (result < 0) {
            error = "sound encoding failed: " + AvError(result);
            return false;
        }
        return Drain(m_Codec.get(), output, m_Stream, m_Packet.get(), error);
    }

    double NextSample() {
        // Moves on to the video frame on screen at this sample, skipping several if they are
        // shorter than a sample step. It stops at the last frame, so the index stays valid past
        // the end of the clip.
        while (m_Shown + 1 < static_cast<int>(m_ToneHz.size()) && SampleAt(m_Times[m_Shown + 1]) <= m_Next) {
            ++m_Shown;
        }
        ++m_Next;
        const double hz = m_ToneHz[m_Shown];
        // Keeps the last audible pitch, so the fade-out after a tone still has a frequency to
        // sound at.
        if (hz > 0) {
            m_Hz = hz;
        }
        // A millisecond's ramp at each edge, so the tone starts and stops without a click.
        const double target = hz > 0 ? 0.5 : 0.0;
        // 48 steps from silence to 0.5, one millisecond at 48 kHz. The min and max below stop the
        // level exactly at its target.
        const double step = 0.5 / (SAMPLE_RATE / 1000);
        m_Level = target > m_Level ? std::min(target, m_Level + step) : std::max(target, m_Level - step);
        // Carried on from sample to sample, so a change of pitch bends the wave without a jump.
        // The fmod keeps the value small and the sine precise on long clips.
        m_Phase = std::fmod(m_Phase + 2 * M_PI * m_Hz / SAMPLE_RATE, 2 * M_PI);
        return m_Level * std::sin(m_Phase);
    }

    std::vector<double> m_ToneHz;
    std::vector<std::int64_t> m_Times;
    AVRational m_Tick;
    Engine::Ffmpeg::CodecPtr m_Codec;
    Engine::Ffmpeg::FramePtr m_Frame;
    Engine::Ffmpeg::PacketPtr m_Packet;
    // Belongs to the output context, not to this class.
    AVStream* m_Stream = nullptr;
    int m_FrameSize = 1024;
    // Samples made so far, which is also the timestamp of the next one.
    std::int64_t m_Next = 0;
    int m_Shown = 0;
    double m_Hz = 0;
    double m_Level = 0;
    double m_Phase = 0;
};

// Expects options that have passed Check: it uses the scene without a null test and the tone
// ranges without a bounds test. The format is passed in because the temporary name in path has no
// extension to guess it from.
bool WriteTo(const ClipOptions& options, const std::string& path, const AVOutputFormat* format,
             std::string& error) {
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, format, nullptr, path.c_str()) < 0 || !rawOutput) {
        error = "cannot make the container";
        return false;
    }
    OutputPtr output(rawOutput);
    // No random ids or library version in the file: the same options give the same bytes.
    output->flags |= AVFMT_FLAG_BITEXACT;
    const Box box = BoxOf(format);

    const AVCodec* encoder = avcodec_find_encoder_by_name(EncoderName(options.codec));
    if (!encoder) {
        error = std::string("no ") + EncoderName(options.codec) + " encoder in this libavcodec";
        return false;
    }
    int ticksPerFrame = 1;
    const std::vector<std::int64_t> times = FrameTimes(options, ticksPerFrame);
    Engine::Ffmpeg::CodecPtr codec = OpenVideo(options, box, encoder, ticksPerFrame, error);
    if (!codec) {
        return false;
    }
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        // Some containers keep codec headers once in the file header rather than in the packets;
        // the encoder must know before it opens.
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(codec.get(), encoder, nullptr);
    if (result < 0) {
        error = "cannot start the " + options.codec + " encoder: " + AvError(result);
        return false;
    }
    // The AV1 encoder hangs when closed before it has seen the end of the stream: an early
    // return ends the stream first.
    const EndOfStream ending(codec.get());
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        error = "cannot make the video stream";
        return false;
    }
    // Only a wish: the muxer may choose another time base when the header is written.
    stream->time_base = codec->time_base;
    // A variable-rate clip has no single rate to state, so the field is left unset.
    if (!options.variableRate) {
        stream->avg_frame_rate = codec->framerate;
    }
    stream->sample_aspect_ratio = codec->sample_aspect_ratio;
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    if (options.codec == "hevc" && (box == Box::Mp4 || box == Box::Mov)) {
        // The sample entry phones write, which every player of these containers knows.
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    if (options.rotation != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix) {
            error = "out of memory";
            return false;
        }
        // Set in clockwise degrees, read back as counter-clockwise ones: a phone's portrait clip
        // reads as -90.
        av_display_rotation_set(matrix, options.rotation);
    }

    std::unique_ptr<ClipScene> scene =
        ClipScene::Make(options.scene, options.width, options.height, options.frames, options.fps);
    std::vector<double> toneHz(options.frames, 0.0);
    for (int number = 0; number < options.frames; ++number) {
        toneHz[number] = scene->ToneHz(number);
    }
    if (!options.tones.empty()) {
        // Marked tones replace the scene's own sound altogether instead of mixing with it.
        std::fill(toneHz.begin(), toneHz.end(), 0.0);
        for (const FrameRange& range : options.tones) {
            // The + 1 turns the inclusive last frame into the end std::fill expects; Check has
            // made sure it lies within the clip.
            std::fill(toneHz.begin() + range.first, toneHz.begin() + range.last + 1, MARK_TONE_HZ);
        }
    }
    std::unique_ptr<Sound> sound;
    // Without marks and without a scene sound no track is made, so the pointer also tells the loop
    // below whether there is sound to write.
    if (!options.tones.empty() || scene->HasSound()) {
        sound = std::make_unique<Sound>(toneHz, times, codec->time_base);
        if (!sound->Open(output.get(), box, error)) {
            return false;
        }
    }

    if (!(output->oformat->flags & AVFMT_NOFILE)) {
        result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "cannot write: " + AvError(result);
            return false;
        }
    }
    // Both streams must exist by now, as the header describes them.
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0) {
        error = "cannot write the header: " + AvError(result);
        return false;
    }

    Engine::Ffmpeg::FramePtr frame(av_frame_alloc());
    frame->format = codec->pix_fmt;
    frame->width = options.width;
    frame->height = options.height;
    frame->sample_aspect_ratio = codec->sample_aspect_ratio;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    // The size stays the same; only RGB is turned into the encoder's pixel format.
    Engine::Ffmpeg::ScalerPtr scaler(sws_getContext(options.width, options.height, AV_PIX_FMT_RGB24,
                                                    options.width, options.height, codec->pix_fmt,
                                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
    Engine::Ffmpeg::PacketPtr packet(av_packet_alloc());
    const int stride = options.width * 3;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(stride) * options.height);

    for (int number = 0; number < options.frames; ++number) {
        scene->Draw(rgb.data(), stride, number);
        // Encoders that reorder or delay frames may still refer to the last picture, so it must
        // not be drawn over.
        if (av_frame_make_writable(frame.get()) < 0) {
            error = "out of memory";
            return false;
        }
        const std::uint8_t* source[] = {rgb.data()};
        const int sourceStride[] = {stride};
        sws_scale(scaler.get(), source, sourceStride, 0, options.height, frame->data, frame->linesize);
        // Start and length come from the same list Sound uses, in the codec's time base.
        frame->pts = times[number];
        frame->pkt_duration = times[number + 1] - times[number];
        frame->quality = codec->global_quality;
        result = avcodec_send_frame(codec.get(), frame.get());
        if (result < 0) {
            error = "encoding failed: " + AvError(result);
            return false;
        }
        if (!Drain(codec.get(), output.get(), stream, packet.get(), error)) {
            return false;
        }
        // Sound follows each video frame, so the packets of both tracks reach the muxer close
        // together in time.
        if (sound && !sound->WriteThrough(number, output.get(), error)) {
            return false;
        }
    }
    // Ends the video stream and fetches frames the encoder still held back, such as those waiting
    // for B-frames. This must come before the trailer.
    avcodec_send_frame(codec.get(), nullptr);
    if (!Drain(codec.get(), output.get(), stream, packet.get(), error)) {
        return false;
    }
    if (sound && !sound->Finish(output.get(), error)) {
        return false;
    }
    result = av_write_trailer(output.get());
    if (result < 0) {
        error = "cannot finish the file: " + AvError(result);
        return false;
    }
    // Closing writes out what is still buffered, so a full disk may show up only here. The clip
    // counts as written only after this succeeds.
    result = avio_closep(&output->pb);
    if (result < 0) {
        error = "cannot finish the file: " + AvError(result);
        return false;
    }
    return true;
}

} // namespace

// Returns the first problem found as text for the user, or empty text. WriteTo relies on these
// checks, and the order matters in places: the codec name is known to be valid before the
// container rules look at it.
std::string ClipWriter::Check(const ClipOptions& options) {
    if (options.path.empty()) {
        return "no output file";
    }
    if (options.width < 1 || options.height < 1 || options.width > 4096 || options.height > 4096) {
        return "size must be 1 to 4096 each way";
    }
    // Every encoder but mjpeg takes 4:2:0 pictures, which come in whole 2x2 blocks.
    if (options.codec != "mjpeg" && (options.width % 2 || options.height % 2)) {
        return "size must be even for " + options.codec;
    }
    if (options.fps < 1 || options.fps > 240) {
        return "fps must be 1 to 240";
    }
    // The frame number is drawn as BITS binary blocks, so a clip may not have more frames than
    // those can count. With 16 blocks the limit is 65535.
    if (options.frames < 1 || options.frames >= (1 << FrameBlocks::BITS)) {
        return "frames must be 1 to " + std::to_string((1 << FrameBlocks::BITS) - 1);
    }
    static const std::vector<std::string> CODECS = {"mjpeg", "h264", "hevc", "vp9", "av1"};
    if (std::find(CODECS.begin(), CODECS.end(), options.codec) == CODECS.end()) {
        return "codec must be mjpeg, h264, hevc, vp9 or av1";
    }
    if (options.gop < 1 || options.gop > 600) {
        return "gop must be 1 to 600";
    }
    if (options.bitDepth != 8 && options.bitDepth != 10) {
        return "bit depth must be 8 or 10";
    }
    if (options.bitDepth == 10 && (options.codec == "mjpeg" || options.codec == "h264")) {
        return "a bit depth of 10 needs hevc, vp9 or av1";
    }
    if (options.rotation != 0 && options.rotation != 90 && options.rotation != 180 && options.rotation != 270) {
        return "rotation must be 0, 90, 180 or 270";
    }
    // Two zeros mean no aspect was given; one zero alone is refused.
    if (options.aspectWidth < 0 || options.aspectHeight < 0 || (options.aspectWidth == 0) != (options.aspectHeight == 0) ||
        options.aspectWidth > 100 || options.aspectHeight > 100) {
        return "aspect must be W:H, each 1 to 100";
    }
    for (const FrameRange& range : options.tones) {
        // Both ends are inclusive, so last may be at most frames - 1. A reversed range such as
        // 60-30 is refused as well.
        if (range.first < 0 || range.first > range.last || range.last >= options.frames) {
            return "tone frames " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                   " are not within the clip's frames 0-" + std::to_string(options.frames - 1);
        }
    }
    if (options.scene != "swirl" && options.scene != "bounce") {
        return "scene must be swirl or bounce";
    }
    // Picks the container from the file extension alone; the file need not exist.
    const AVOutputFormat* format = av_guess_format(nullptr, options.path.c_str(), nullptr);
    const Box box = BoxOf(format);
    if (box == Box::Other) {
        return "no container for the extension of " + options.path + " (use .mkv, .webm, .mp4, .mov or .avi)";
    }
    if (box == Box::WebM && options.codec != "vp9" && options.codec != "av1") {
        return "a .webm file holds only vp9 or av1 video: add --codec vp9 or --codec av1, or write a .mkv";
    }
    // What each container's muxer here takes (the others refuse at the header, or time B-frames wrong).
    const bool held = box == Box::Matroska || box == Box::WebM || box == Box::Mp4 ||
                      (box == Box::Mov && options.codec != "vp9" && options.codec != "av1") ||
                      (box == Box::Avi && (options.codec == "mjpeg" || options.codec == "h264"));
    if (!held) {
        const std::string extension = std::filesystem::path(options.path).extension().string();
        return "a " + extension + " file here cannot hold " + options.codec + ": write it as .mkv or .mp4";
    }
    if (box == Box::Avi && options.variableRate) {
        return "an .avi file has one frame rate: write a variable-rate clip as .mkv, .mp4 or .mov";
    }
    if (box != Box::Mp4 && box != Box::Mov && options.rotation != 0) {
        return "only .mp4 and .mov files here say a rotation: write a rotated clip as one of those";
    }
    return {};
}

bool ClipWriter::WriteInPlace(const std::string& path,
                              const std::function<bool(const std::string& temporary, std::string& error)>& write,
                              std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    // "clip.mp4" in process 123 is built as ".clip.mp4.part-123" in the same folder, so the rename
    // stays on one file system and a reader never meets a half-written clip under the real name.
    temporary.replace_filename("." + target.filename().string() + ".part-" + std::to_string(::getpid()));
    if (!write(temporary.string(), error)) {
        // The outcome of the removal is ignored, because the reason given by write is the one to
        // report; the temporary file may not even exist yet.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = path + ": " + error;
        return false;
    }
    std::error_code failed;
    // Replaces a file already at the target, which stays untouched until this point.
    std::filesystem::rename(temporary, target, failed);
    if (failed) {
        std::filesystem::remove(temporary, failed);
        error = path + ": cannot move the clip into place";
        return false;
    }
    return true;
}

bool ClipWriter::Write(const ClipOptions& options, std::string& error) {
    // Also clears any old text in error, since Check returns an empty string when all is well.
    error = Check(options);
    if (!error.empty()) {
        return false;
    }
    // Guessed from the real path, whose extension the temporary name no longer ends in.
    const AVOutputFormat* format = av_guess_format(nullptr, options.path.c_str(), nullptr);
    // Applies to the whole process, not just this call: FFmpeg messages below error level are
    // dropped from here on.
    av_log_set_level(AV_LOG_ERROR);
    return WriteInPlace(
        options.path,
        [&](const std::string& temporary, std::string& failure) { return WriteTo(options, temporary, format, failure); },
        error);
}

} // namespace Tovik
