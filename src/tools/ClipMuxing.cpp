/*
 * Picks containers and encoders by name and moves finished packets from an encoder into an output
 * file. Drain belongs after each frame sent and after the closing null frame; EndOfStream covers
 * the ways out that never reach that null frame.
 */
#include "tools/ClipMuxing.h"

#include "engine/video/FfmpegHandles.h"

namespace Tovik::ClipMuxing {

std::string AvError(int code) {
    return Engine::Ffmpeg::ErrorText(code);
}

// avformat_free_context leaves the file open, so it is closed first, except for formats that do
// their own I/O.
void OutputDeleter::operator()(AVFormatContext* context) const {
    if (context && context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
        avio_closep(&context->pb);
    }
    avformat_free_context(context);
}

// The encoder must still be open here. One that was already sent its null frame refuses a second,
// which ends the work at once.
EndOfStream::~EndOfStream() {
    if (avcodec_send_frame(m_Codec, nullptr) < 0) {
        return;
    }
    Engine::Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (avcodec_receive_packet(m_Codec, packet.get()) >= 0) {
        av_packet_unref(packet.get());
    }
}

Box BoxOf(const AVOutputFormat* format) {
    const std::string name = format ? format->name : "";
    if (name == "matroska") {
        return Box::Matroska;
    }
    if (name == "webm") {
        return Box::WebM;
    }
    if (name == "mp4") {
        return Box::Mp4;
    }
    if (name == "mov") {
        return Box::Mov;
    }
    if (name == "avi") {
        return Box::Avi;
    }
    return Box::Other;
}

const char* EncoderName(const std::string& codec) {
    if (codec == "h264") {
        return "libx264";
    }
    if (codec == "hevc") {
        return "libx265";
    }
    if (codec == "vp9") {
        return "libvpx-vp9";
    }
    if (codec == "av1") {
        return "libsvtav1";
    }
    return "mjpeg";
}

const char* SoundEncoderName(Box box) {
    switch (box) {
    case Box::Mp4:
    case Box::Mov:
        return "aac";
    case Box::Avi:
        return "pcm_s16le";
    default:
        return "libopus";
    }
}

// An encoder that publishes no format list answers false.
bool TakesFormat(const AVCodec* encoder, AVPixelFormat format) {
    for (const AVPixelFormat* f = encoder->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

bool Drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet,
           std::string& error) {
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        // Both are normal ends: the encoder wants another frame, or it is flushed and empty.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return true;
        }
        if (received < 0) {
            error = "encoding failed: " + AvError(received);
            return false;
        }
        // Writing the header may have changed the stream's time base: tick 1 of 1/25 s becomes 40
        // in milliseconds.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(output, packet);
        if (written < 0) {
            error = "cannot write: " + AvError(written);
            return false;
        }
    }
}

} // namespace Tovik::ClipMuxing
