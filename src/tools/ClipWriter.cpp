#include "tools/ClipWriter.h"

#include "engine/video/FfmpegHandles.h"
#include "tools/FrameBlocks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Tovik {
namespace {

std::string AvError(int code) {
    return Engine::Ffmpeg::ErrorText(code);
}

struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context && context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};

// A slow colour plasma with a drifting ring, the same at every size.
class Picture {
public:
    Picture(int width, int height) : m_Width(width), m_Height(height) {
        for (int i = 0; i < 256; ++i) {
            m_Sine[i] = static_cast<int>(std::lround(127.0 * std::sin(i * M_PI / 128.0)));
            const double a = i * M_PI / 128.0;
            m_Palette[i] = {static_cast<std::uint8_t>(128 + 110 * std::sin(a)),
                            static_cast<std::uint8_t>(128 + 110 * std::sin(a + 2.1)),
                            static_cast<std::uint8_t>(128 + 110 * std::sin(a + 4.2))};
        }
    }

    void Draw(std::uint8_t* rgb, int stride, int number, int frames) const {
        const int t = number;
        const int cx = 128 + m_Sine[(t * 2) & 255] / 2;
        const int cy = 128 + m_Sine[(t * 3 + 64) & 255] / 2;
        for (int y = 0; y < m_Height; ++y) {
            std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            const int v = y * 256 / m_Height;
            const int sy = m_Sine[(v * 2 - t * 3) & 255];
            for (int x = 0; x < m_Width; ++x) {
                const int u = x * 256 / m_Width;
                const int dx = u - cx;
                const int dy = v - cy;
                const int ring = m_Sine[((dx * dx + dy * dy) / 24 - t * 4) & 255];
                const int value = m_Sine[(u * 3 + t * 2) & 255] + sy + m_Sine[((u + v) + t) & 255] + ring;
                const auto& colour = m_Palette[((value >> 2) + t) & 255];
                row[3 * x] = colour[0];
                row[3 * x + 1] = colour[1];
                row[3 * x + 2] = colour[2];
            }
        }
        // A thin bar along the bottom shows how far the clip has come.
        const int barHeight = std::min(m_Height, std::max(2, m_Height / 48));
        const int filled = frames > 1 ? m_Width * number / (frames - 1) : m_Width;
        for (int y = m_Height - barHeight; y < m_Height; ++y) {
            std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < filled; ++x) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 240;
            }
        }
    }

private:
    int m_Width;
    int m_Height;
    std::array<int, 256> m_Sine{};
    std::array<std::array<std::uint8_t, 3>, 256> m_Palette{};
};

bool Drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet,
           std::string& error) {
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return true;
        }
        if (received < 0) {
            error = "encoding failed: " + AvError(received);
            return false;
        }
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(output, packet);
        if (written < 0) {
            error = "cannot write: " + AvError(written);
            return false;
        }
    }
}

bool WriteTo(const ClipOptions& options, const std::string& path, const AVOutputFormat* format,
             std::string& error) {
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, format, nullptr, path.c_str()) < 0 || !rawOutput) {
        error = "cannot make the container";
        return false;
    }
    std::unique_ptr<AVFormatContext, OutputDeleter> output(rawOutput);

    const bool h264 = options.codec == "h264";
    const AVCodec* encoder =
        h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!encoder && h264) {
        encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (!encoder) {
        error = "no " + options.codec + " encoder in this libavcodec";
        return false;
    }
    Engine::Ffmpeg::CodecPtr codec(avcodec_alloc_context3(encoder));
    codec->width = options.width;
    codec->height = options.height;
    codec->time_base = AVRational{1, options.fps};
    codec->framerate = AVRational{options.fps, 1};
    if (h264) {
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = options.gop;
        codec->keyint_min = options.gop;
        codec->max_b_frames = options.gop > 2 ? 2 : 0;
        // One encoder thread: the same bytes on every machine, whatever its cores.
        codec->thread_count = 1;
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "20", 0);
        // Keyframes exactly every gop frames, closed groups, and the B-frames always used.
        av_opt_set(codec->priv_data, "x264-params", "scenecut=0:open-gop=0:b-adapt=0:log-level=error", 0);
    } else {
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 3;
    }
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(codec.get(), encoder, nullptr);
    if (result < 0) {
        error = "cannot start the " + options.codec + " encoder: " + AvError(result);
        return false;
    }
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        error = "cannot make the video stream";
        return false;
    }
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    avcodec_parameters_from_context(stream->codecpar, codec.get());

    if (!(output->oformat->flags & AVFMT_NOFILE)) {
        result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "cannot write: " + AvError(result);
            return false;
        }
    }
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0) {
        error = "cannot write the header: " + AvError(result);
        return false;
    }

    Engine::Ffmpeg::FramePtr frame(av_frame_alloc());
    frame->format = codec->pix_fmt;
    frame->width = options.width;
    frame->height = options.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    Engine::Ffmpeg::ScalerPtr scaler(sws_getContext(options.width, options.height, AV_PIX_FMT_RGB24,
                                                    options.width, options.height, codec->pix_fmt,
                                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
    Engine::Ffmpeg::PacketPtr packet(av_packet_alloc());
    const int stride = options.width * 3;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(stride) * options.height);
    Picture picture(options.width, options.height);

    for (int number = 0; number < options.frames; ++number) {
        picture.Draw(rgb.data(), stride, number, options.frames);
        FrameBlocks::Draw(rgb.data(), options.width, options.height, stride, number);
        if (av_frame_make_writable(frame.get()) < 0) {
            error = "out of memory";
            return false;
        }
        const std::uint8_t* source[] = {rgb.data()};
        const int sourceStride[] = {stride};
        sws_scale(scaler.get(), source, sourceStride, 0, options.height, frame->data, frame->linesize);
        frame->pts = number;
        frame->quality = codec->global_quality;
        result = avcodec_send_frame(codec.get(), frame.get());
        if (result < 0) {
            error = "encoding failed: " + AvError(result);
            return false;
        }
        if (!Drain(codec.get(), output.get(), stream, packet.get(), error)) {
            return false;
        }
    }
    avcodec_send_frame(codec.get(), nullptr);
    if (!Drain(codec.get(), output.get(), stream, packet.get(), error)) {
        return false;
    }
    result = av_write_trailer(output.get());
    if (result < 0) {
        error = "cannot finish the file: " + AvError(result);
        return false;
    }
    return true;
}

} // namespace

std::string ClipWriter::Check(const ClipOptions& options) {
    if (options.path.empty()) {
        return "no output file";
    }
    if (options.width < 1 || options.height < 1 || options.width > 4096 || options.height > 4096) {
        return "size must be 1 to 4096 each way";
    }
    // The H.264 encoder's 4:2:0 pictures come in whole 2x2 blocks.
    if (options.codec == "h264" && (options.width % 2 || options.height % 2)) {
        return "size must be even for h264";
    }
    if (options.fps < 1 || options.fps > 240) {
        return "fps must be 1 to 240";
    }
    if (options.frames < 0 || options.frames >= (1 << FrameBlocks::BITS)) {
        return "frames must be 0 to " + std::to_string((1 << FrameBlocks::BITS) - 1);
    }
    if (options.codec != "mjpeg" && options.codec != "h264") {
        return "codec must be mjpeg or h264";
    }
    if (options.gop < 1 || options.gop > 600) {
        return "gop must be 1 to 600";
    }
    if (!av_guess_format(nullptr, options.path.c_str(), nullptr)) {
        return "no container for the extension of " + options.path;
    }
    return {};
}

bool ClipWriter::Write(const ClipOptions& options, std::string& error) {
    error = Check(options);
    if (!error.empty()) {
        return false;
    }
    const AVOutputFormat* format = av_guess_format(nullptr, options.path.c_str(), nullptr);
    const std::filesystem::path target(options.path);
    std::filesystem::path temporary = target;
    temporary.replace_filename("." + target.filename().string() + ".part-" + std::to_string(::getpid()));
    av_log_set_level(AV_LOG_ERROR);
    if (!WriteTo(options, temporary.string(), format, error)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = options.path + ": " + error;
        return false;
    }
    std::error_code failed;
    std::filesystem::rename(temporary, target, failed);
    if (failed) {
        std::filesystem::remove(temporary, failed);
        error = options.path + ": cannot move the clip into place";
        return false;
    }
    return true;
}

} // namespace Tovik
