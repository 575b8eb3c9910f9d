#pragma once
// The containers and encoders the clip writer knows, and the plumbing shared by its picture and
// sound streams.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

namespace Tovik::ClipMuxing {

struct OutputDeleter {
    void operator()(AVFormatContext* context) const;
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

// Ends an open encoder's stream on the way out and drops what it still holds; nothing when the
// stream has ended already.
class EndOfStream {
public:
    explicit EndOfStream(AVCodecContext* codec) : m_Codec(codec) {}
    EndOfStream(const EndOfStream&) = delete;
    EndOfStream& operator=(const EndOfStream&) = delete;
    ~EndOfStream();

private:
    AVCodecContext* m_Codec;
};

enum class Box { Matroska, WebM, Mp4, Mov, Avi, Other };

Box BoxOf(const AVOutputFormat* format);
const char* EncoderName(const std::string& codec);
// The sound codec each container carries best.
const char* SoundEncoderName(Box box);
bool TakesFormat(const AVCodec* encoder, AVPixelFormat format);
std::string AvError(int code);
// Writes every packet the encoder has ready; false with the reason on a failure.
bool Drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet,
           std::string& error);

} // namespace Tovik::ClipMuxing
