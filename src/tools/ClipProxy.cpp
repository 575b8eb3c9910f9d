/*
 * Writes a smaller, upright Motion JPEG copy of a clip's video, frame for frame and with the
 * original's timestamps. ClipProxy::Write checks the options, scans the original for its facts and
 * runs a Writer on the path that ClipWriter::WriteInPlace hands it. The Writer opens the input
 * before the output, then passes each decoded picture through scaling, turning, encoding and
 * muxing. The copy counts as good only if its frame count equals the scan's. Progress gives the
 * scan the first tenth and the copying the rest.
 */
#include "tools/ClipProxy.h"

#include "engine/video/FfmpegHandles.h"
#include "tools/ClipInfo.h"
#include "tools/ClipWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

namespace Tovik {
namespace {

constexpr int LONG_SIDE = 1280;
constexpr int SHORT_SIDE = 720;

std::string AvError(int code) {
    return Engine::Ffmpeg::ErrorText(code);
}

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Closes the file on the failure paths. After a successful Run the handle is already null and just
// the context is freed.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context && context->pb) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};

// Copies an 8-bit plane turned `rotation` degrees clockwise.
void Turn(const std::uint8_t* source, int sourceStride, int width, int height, std::uint8_t* target,
          int targetStride, int rotation) {
    // Walks the source and computes each pixel's target place. For a quarter turn the target is
    // `height` wide and `width` tall: with a 4x2 source and 90 degrees, the top left pixel (0,0)
    // lands at (1,0), the top right, and (3,0) lands at (1,3), the bottom right.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        for (int x = 0; x < width; ++x) {
            int tx = x;
            int ty = y;
            if (rotation == 90) {
                tx = height - 1 - y;
                ty = x;
            } else if (rotation == 180) {
                tx = width - 1 - x;
                ty = height - 1 - y;
            } else if (rotation == 270) {
                tx = y;
                ty = width - 1 - x;
            }
            target[static_cast<std::ptrdiff_t>(ty) * targetStride + tx] = row[x];
        }
    }
}

// Rounds down to an even number, because the chroma planes have half the size each way, and never
// goes below 16: 405.9 gives 404.
int Even(double value) {
    return std::max(16, static_cast<int>(value) / 2 * 2);
}

// Makes one copy: construct it, call Run once, and let the destructor release whatever is open. It
// keeps references to the options, the facts and the progress function, so all three must outlive
// it.
class Writer {
public:
    Writer(const ProxyOptions& options, const ClipFacts& facts, const std::function<void(double)>& progress)
        : m_Options(options), m_Facts(facts), m_Progress(progress) {}

    bool Run(const std::string& path, std::string& error) {
        if (!OpenInput(error) || !OpenOutput(path, error)) {
            return false;
        }
        Engine::Ffmpeg::PacketPtr packet(av_packet_alloc());
        Engine::Ffmpeg::FramePtr frame(av_frame_alloc());
        for (;;) {
            int result = av_read_frame(m_Input.get(), packet.get());
            // The end of the file is no failure: it still goes through the loop once, with a null
            // packet that makes the decoder release the frames it holds back.
            const bool end = result == AVERROR_EOF;
            if (result < 0 && !end) {
                error = "cannot read the original: " + AvError(result);
                return false;
            }
            if (!end && packet->stream_index != m_Facts.videoStream) {
                av_packet_unref(packet.get());
                continue;
            }
            result = avcodec_send_packet(m_Decoder.get(), end ? nullptr : packet.get());
            av_packet_unref(packet.get());
            if (result < 0 && result != AVERROR(EAGAIN)) {
                error = "cannot decode frame " + std::to_string(m_Written) + " of the original: " + AvError(result);
                return false;
            }
            // A packet may yield no frame, one or several, so the decoder is emptied before the
            // next packet goes in.
            while ((result = avcodec_receive_frame(m_Decoder.get(), frame.get())) >= 0) {
                const bool written = Encode(frame.get(), error);
                av_frame_unref(frame.get());
                if (!written) {
                    return false;
                }
            }
            // EAGAIN asks for the next packet and EOF means the decoder is flushed; anything else
            // is a real decoding error.
            if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
                error = "cannot decode frame " + std::to_string(m_Written) + " of the original: " + AvError(result);
                return false;
            }
            if (end) {
                break;
            }
        }
        // The null frame ends the encoder's stream, so the Drain after it collects the last
        // packets. Both must come before the trailer.
        avcodec_send_frame(m_Encoder.get(), nullptr);
        if (!Drain(error)) {
            return false;
        }
        // Decoders can skip pictures without reporting an error. Comparing with the scan's count
        // catches that before the file is finished.
        if (m_Written != m_Facts.Frames()) {
            error = "decoded " + std::to_string(m_Written) + " of the original's " +
                    std::to_string(m_Facts.Frames()) + " frames";
            return false;
        }
        int result = av_write_trailer(m_Output.get());
        // Closes here rather than in the deleter, which ignores the result: buffered data may be
        // written only now, and a full disk would show up at this point. avio_closep nulls the
        // handle, so the deleter does not close it again.
        if (result >= 0) {
            result = avio_closep(&m_Output->pb);
        }
        if (result < 0) {
            error = "cannot finish the file: " + AvError(result);
            return false;
        }
        return true;
    }

private:
    bool OpenInput(std::string& error) {
        AVFormatContext* raw = nullptr;
        int result = avformat_open_input(&raw, m_Options.input.c_str(), nullptr, nullptr);
        if (result < 0) {
            error = "cannot open the original: " + AvError(result);
            return false;
        }
        m_Input.reset(raw);
        result = avformat_find_stream_info(m_Input.get(), nullptr);
        if (result < 0) {
            error = "cannot read the original's streams: " + AvError(result);
            return false;
        }
        // Lets the demuxer drop sound and other streams early. Run still checks the stream index
        // of each packet.
        for (unsigned i = 0; i < m_Input->nb_streams; ++i) {
            if (static_cast<int>(i) != m_Facts.videoStream) {
                m_Input->streams[i]->discard = AVDISCARD_ALL;
            }
        }
        const AVStream* stream = m_Input->streams[m_Facts.videoStream];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder) {
            error = "no " + m_Facts.codec + " decoder in this libavcodec";
            return false;
        }
        m_Decoder.reset(avcodec_alloc_context3(decoder));
        avcodec_parameters_to_context(m_Decoder.get(), stream->codecpar);
        // Tells the decoder the unit of the packet timestamps. Encode passes the resulting frame
        // times on in the same unit.
        m_Decoder->pkt_timebase = stream->time_base;
        // Frame threads: the copy decodes straight through, never seeks.
        m_Decoder->thread_count = 0;
        result = avcodec_open2(m_Decoder.get(), decoder, nullptr);
        if (result < 0) {
            error = "cannot start the " + m_Facts.codec + " decoder: " + AvError(result);
            return false;
        }
        return true;
    }

    bool OpenOutput(const std::string& path, std::string& error) {
        // After a quarter turn the stored width is the height the viewer sees, so the size limits
        // apply to the swapped sides.
        const bool sideways = m_Facts.rotation == 90 || m_Facts.rotation == 270;
        const int uprightWidth = sideways ? m_Facts.height : m_Facts.width;
        const int uprightHeight = sideways ? m_Facts.width : m_Facts.height;
        m_Width = m_Options.width;
        m_Height = m_Options.height;
        // Zero asks for a derived size; Check has made sure that the height is zero as well.
        if (m_Width == 0) {
            // The smallest factor wins, and 1.0 prevents enlarging. Upright 3840x2160 gives min(1,
            // 1/3, 1/3) and so 1280x720; 1440x1080 gives min(1, 0.889, 0.667) and so 960x720.
            // Limiting the long and the short side, not width and height, treats portrait clips
            // alike.
            const double scale = std::min({1.0, double(LONG_SIDE) / std::max(uprightWidth, uprightHeight),
                                           double(SHORT_SIDE) / std::min(uprightWidth, uprightHeight)});
            m_Width = Even(uprightWidth * scale);
            m_Height = Even(uprightHeight * scale);
        }
        // Scaled first, turned after: the scaler's picture has the original's orientation.
        m_ScaledWidth = sideways ? m_Height : m_Width;
        m_ScaledHeight = sideways ? m_Width : m_Height;

        // Chosen by the final output name, because `path` is a temporary one whose ending need not
        // tell the container.
        const AVOutputFormat* format = av_guess_format(nullptr, m_Options.output.c_str(), nullptr);
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, format, nullptr, path.c_str()) < 0 || !raw) {
            error = "cannot make the container";
            return false;
        }
        m_Output.reset(raw);
        // Keeps the library's version and similar varying data out of the file; the encoder gets
        // the matching flag below.
        m_Output->flags |= AVFMT_FLAG_BITEXACT;
        const std::filesystem::path input(m_Options.input);
        std::error_code failed;
        const auto bytes = std::filesystem::file_size(input, failed);
        // Ties the copy to the state of its original: frame count, byte size and modification
        // time. The tags have to be in place before the header is written.
        av_dict_set(&m_Output->metadata, ClipProxy::SOURCE_FRAMES_TAG, std::to_string(m_Facts.Frames()).c_str(), 0);
        av_dict_set(&m_Output->metadata, ClipProxy::SOURCE_SIZE_TAG, failed ? "" : std::to_string(bytes).c_str(), 0);
        av_dict_set(&m_Output->metadata, ClipProxy::SOURCE_MTIME_TAG,
                    ClipProxy::ModificationTime(m_Options.input).c_str(), 0);

        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!encoder) {
            error = "no mjpeg encoder in this libavcodec";
            return false;
        }
        m_Encoder.reset(avcodec_alloc_context3(encoder));
        m_Encoder->width = m_Width;
        m_Encoder->height = m_Height;
        m_Encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // The original's own ticks, so frame times pass through unconverted and an uneven pace
        // survives.
        m_Encoder->time_base = AVRational{m_Facts.timeBaseNum, m_Facts.timeBaseDen};
        m_Encoder->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
        // Together with the QSCALE flag this fixes the quantizer at 4 for the whole clip instead
        // of aiming at a bit rate; lower means finer and larger.
        m_Encoder->global_quality = FF_QP2LAMBDA * 4;
        m_Encoder->thread_count = 1;
        // The pixels keep their shape; a quarter turn swaps the way they are stretched.
        m_Encoder->sample_aspect_ratio = sideways ? AVRational{m_Facts.aspectDen, m_Facts.aspectNum}
                                                  : AVRational{m_Facts.aspectNum, m_Facts.aspectDen};
        // Such containers keep the codec's setup data in the file header, and the encoder must
        // know that before it is opened.
        if (m_Output->oformat->flags & AVFMT_GLOBALHEADER) {
            m_Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int result = avcodec_open2(m_Encoder.get(), encoder, nullptr);
        if (result < 0) {
            error = "cannot start the mjpeg encoder: " + AvError(result);
            return false;
        }
        m_Stream = avformat_new_stream(m_Output.get(), nullptr);
        if (!m_Stream) {
            error = "cannot make the video stream";
            return false;
        }
        m_Stream->time_base = m_Encoder->time_base;
        m_Stream->sample_aspect_ratio = m_Encoder->sample_aspect_ratio;
        const AVStream* original = m_Input->streams[m_Facts.videoStream];
        // A single rate is true only of an evenly paced clip; otherwise the timestamps alone
        // describe the pace.
        if (!m_Facts.VariableRate()) {
            m_Stream->avg_frame_rate = original->avg_frame_rate;
        }
        // Follows avcodec_open2, since opening the encoder can fill in setup data that the stream
        // has to carry.
        avcodec_parameters_from_context(m_Stream->codecpar, m_Encoder.get());

        // Both pictures are allocated once and reused for each frame: m_Scaled has the original's
        // orientation, m_Frame the upright one.
        m_Scaled.reset(av_frame_alloc());
        m_Scaled->format = AV_PIX_FMT_YUVJ420P;
        m_Scaled->width = m_ScaledWidth;
        m_Scaled->height = m_ScaledHeight;
        m_Frame.reset(av_frame_alloc());
        m_Frame->format = AV_PIX_FMT_YUVJ420P;
        m_Frame->width = m_Width;
        m_Frame->height = m_Height;
        m_Packet.reset(av_packet_alloc());
        if (av_frame_get_buffer(m_Scaled.get(), 0) < 0 || av_frame_get_buffer(m_Frame.get(), 0) < 0) {
            error = "out of memory";
            return false;
        }
        // Opened after the codec and buffer setup, so a failure there creates no file.
        result = avio_open(&m_Output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "cannot write: " + AvError(result);
            return false;
        }
        result = avformat_write_header(m_Output.get(), nullptr);
        if (result < 0) {
            error = "cannot write the header: " + AvError(result);
            return false;
        }
        return true;
    }

    bool Encode(const AVFrame* decoded, std::string& error) {
        // The call takes over the old scaler and returns it if nothing changed, or frees it and
        // makes a new one, hence release() and not get(). This also copes with a clip whose
        // picture size or format changes midway.
        m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), decoded->width, decoded->height,
                                            static_cast<AVPixelFormat>(decoded->format), m_ScaledWidth,
                                            m_ScaledHeight, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr));
        if (!m_Scaler) {
            error = "cannot convert the original's pictures";
            return false;
        }
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(m_Scaled.get()) < 0 || av_frame_make_writable(m_Frame.get()) < 0) {
            error = "out of memory";
            return false;
        }
        sws_scale(m_Scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, m_Scaled->data,
                  m_Scaled->linesize);
        AVFrame* out = m_Scaled.get();
        if (m_Facts.rotation != 0) {
            for (int plane = 0; plane < 3; ++plane) {
                // The two chroma planes are half as wide and high: 1280x720 luma goes with 640x360
                // chroma. Even sizes make the shift exact.
                const int shift = plane == 0 ? 0 : 1;
                Turn(m_Scaled->data[plane], m_Scaled->linesize[plane], m_ScaledWidth >> shift,
                     m_ScaledHeight >> shift, m_Frame->data[plane], m_Frame->linesize[plane], m_Facts.rotation);
            }
            out = m_Frame.get();
        }
        // Takes the packet's presentation time, or the decoder's best estimate when that is
        // missing, in the ticks the encoder counts in.
        out->pts = decoded->best_effort_timestamp;
        out->quality = m_Encoder->global_quality;
        out->sample_aspect_ratio = m_Encoder->sample_aspect_ratio;
        const int result = avcodec_send_frame(m_Encoder.get(), out);
        if (result < 0) {
            error = "encoding failed: " + AvError(result);
            return false;
        }
        ++m_Written;
        if (m_Progress && m_Facts.Frames() > 0) {
            // Continues where the scan stopped at 0.1: 150 of 300 frames give 0.1 + 0.9 * 0.5 =
            // 0.55.
            m_Progress(0.1 + 0.9 * std::min(1.0, double(m_Written) / m_Facts.Frames()));
        }
        return Drain(error);
    }

    // Writes what the encoder has ready and treats "needs another frame" and "flushed" as success.
    // Encode calls it for each picture, Run once more after the null frame.
    bool Drain(std::string& error) {
        for (;;) {
            const int received = avcodec_receive_packet(m_Encoder.get(), m_Packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return true;
            }
            if (received < 0) {
                error = "encoding failed: " + AvError(received);
                return false;
            }
            // The muxer may have picked its own time base when the header was written: tick 1 of
            // 1/25 s becomes 40 in milliseconds.
            av_packet_rescale_ts(m_Packet.get(), m_Encoder->time_base, m_Stream->time_base);
            m_Packet->stream_index = m_Stream->index;
            // Takes over the packet's data and leaves m_Packet blank, ready for the next round.
            const int written = av_interleaved_write_frame(m_Output.get(), m_Packet.get());
            if (written < 0) {
                error = "cannot write: " + AvError(written);
                return false;
            }
        }
    }

    const ProxyOptions& m_Options;
    const ClipFacts& m_Facts;
    const std::function<void(double)>& m_Progress;
    std::unique_ptr<AVFormatContext, InputDeleter> m_Input;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_Output;
    Engine::Ffmpeg::CodecPtr m_Decoder;
    Engine::Ffmpeg::CodecPtr m_Encoder;
    Engine::Ffmpeg::ScalerPtr m_Scaler;
    Engine::Ffmpeg::FramePtr m_Scaled;
    Engine::Ffmpeg::FramePtr m_Frame;
    Engine::Ffmpeg::PacketPtr m_Packet;
    // Owned by m_Output; never freed here.
    AVStream* m_Stream = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    // Size before turning; for a quarter turn it is the final size with its sides swapped.
    int m_ScaledWidth = 0;
    int m_ScaledHeight = 0;
    // Pictures sent to the encoder, also used as the position in decoding errors.
    std::int64_t m_Written = 0;
};

} // namespace

// Replaces the last extension, so clips/a.mov becomes clips/a.proxy.mkv beside the original.
std::string ClipProxy::DefaultOutput(const std::string& input) {
    std::filesystem::path path(input);
    path.replace_extension(".proxy.mkv");
    return path.string();
}

// Nanoseconds since the Unix epoch, as decimal text. The file clock may count from another epoch,
// so the time is converted to the system clock first. An unreadable file gives an empty string.
std::string ClipProxy::ModificationTime(const std::string& path) {
    std::error_code failed;
    const auto time = std::filesystem::last_write_time(path, failed);
    if (failed) {
        return {};
    }
    const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// Returns the reason for a refusal, or an empty string. It reads no file: the container is judged
// by the output name alone. Setting just one side, such as 640 by 0, is refused, because zero
// means "derive" only for both together.
std::string ClipProxy::Check(const ProxyOptions& options) {
    if ((options.width != 0 || options.height != 0) &&
        (options.width < 16 || options.height < 16 || options.width > 4096 || options.height > 4096 ||
         options.width % 2 || options.height % 2)) {
        return "size must be even, 16 to 4096 each way";
    }
    const std::string output = options.output.empty() ? DefaultOutput(options.input) : options.output;
    const AVOutputFormat* format = av_guess_format(nullptr, output.c_str(), nullptr);
    const std::string name = format ? format->name : "";
    if (name != "matroska" && name != "avi" && name != "mov" && name != "mp4") {
        return output + ": a proxy is written as .mkv, .mov, .mp4 or .avi";
    }
    return {};
}

bool ClipProxy::Write(const ProxyOptions& given, std::string& error, const std::function<void(double)>& progress) {
    // Also clears any old text in `error` when the options are fine.
    error = Check(given);
    if (!error.empty()) {
        return false;
    }
    ProxyOptions options = given;
    if (options.output.empty()) {
        options.output = DefaultOutput(options.input);
    }
    std::error_code failed;
    // Compares the files themselves, so another spelling of the path or a link to the original is
    // caught too. If the output does not exist yet, the answer is false and the work goes on.
    if (std::filesystem::equivalent(options.input, options.output, failed)) {
        error = options.output + ": is the original itself";
        return false;
    }
    const std::function<void(double)> scanned = [&progress](double share) {
        if (progress) {
            progress(0.1 * share);
        }
    };
    const std::optional<ClipFacts> facts = ClipInfo::Scan(options.input, error, scanned);
    if (!facts) {
        return false;
    }
    // A video stream can exist without a single packet to show; there is nothing to copy then.
    if (facts->Frames() == 0) {
        error = options.input + ": no frames";
        return false;
    }
    return ClipWriter::WriteInPlace(
        options.output,
        [&](const std::string& temporary, std::string& failure) {
            // Works on the temporary path, not on options.output. The Writer is destroyed as the
            // lambda returns, so its file is closed by then on failure as well.
            Writer writer(options, *facts, progress);
            return writer.Run(temporary, failure);
        },
        error);
}

} // namespace Tovik
