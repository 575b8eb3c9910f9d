/*
 * Feeds packets from the demuxer to the decoder and matches each picture that comes out to its
 * number in the clip's index by timestamp. Open must succeed before anything else. Seek then
 * flushes the decoder, moves the demuxer and sets a decode position below which Next drops
 * packets. Next asks the decoder for a picture first and reads a packet only when the decoder
 * wants one, so nothing it has buffered is left behind.
 */
#include "engine/video/DecodeCursor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace Engine::VideoDetail {

std::string DecodeCursor::Open(const std::string& path, int threads) {
    OpenedClip clip;
    if (std::string problem = OpenClip(path, clip); !problem.empty()) {
        return problem;
    }
    m_Format = std::move(clip.format);
    m_Stream = clip.stream;
    m_Codec.reset(avcodec_alloc_context3(clip.decoder));
    // The parameters carry what the container knows of the stream; they and the thread settings
    // must be in place before avcodec_open2, which starts the decoder with them.
    avcodec_parameters_to_context(m_Codec.get(), m_Format->streams[m_Stream]->codecpar);
    m_Codec->thread_count = threads;
    if (threads > 1) {
        m_Codec->thread_type = FF_THREAD_FRAME;
    }
    const int result = avcodec_open2(m_Codec.get(), clip.decoder, nullptr);
    if (result < 0) {
        return "cannot start the decoder (" + AvError(result) + ")";
    }
    m_Packet.reset(av_packet_alloc());
    return {};
}

void DecodeCursor::Seek(const ClipIndex& index, std::int64_t key) {
    const auto& entry = index.frames[static_cast<std::size_t>(key)];
    std::int64_t time = entry.pts;
    if (entry.dts != AV_NOPTS_VALUE) {
        // With reordered frames dts lies before pts, and the earlier of the two cannot put the
        // seek past the keyframe.
        time = std::min(time, entry.dts);
    }
    // Drops pictures buffered from the old position and, after a drain, lets the decoder take
    // packets again.
    avcodec_flush_buffers(m_Codec.get());
    m_InputEnded = false;
    m_LastOut = -1;
    // Backward lands on the keyframe or one before it; the packets before ours are skipped
    // unread by the decoder.
    if (av_seek_frame(m_Format.get(), m_Stream, time, AVSEEK_FLAG_BACKWARD) < 0) {
        // Second try: any position the demuxer can reach that is not after `time`.
        avformat_seek_file(m_Format.get(), m_Stream, INT64_MIN, INT64_MIN, time, 0);
    }
    m_SkipBefore = entry.decodeOrder;
}

std::int64_t DecodeCursor::Next(const ClipIndex& index, AVFrame* frame, std::string& problem) {
    // The bound ends the call with -1 if the clip yields neither a known frame nor an end.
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
            // A failed picture is not the end: the loop goes on, and `problem` can come back along
            // with a good frame number.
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
            // A null packet starts the drain: the decoder gives up its delayed pictures, then
            // reports the end.
            avcodec_send_packet(m_Codec.get(), nullptr);
            m_InputEnded = true;
            continue;
        }
        if (m_Packet->stream_index != m_Stream || Skipped(index)) {
            av_packet_unref(m_Packet.get());
            continue;
        }
        // Read before the unref below, which blanks the packet.
        const std::int64_t time = PacketTime(m_Packet.get());
        // Emptied so that text found after the send was logged during it.
        LastLibraryError().clear();
        result = avcodec_send_packet(m_Codec.get(), m_Packet.get());
        av_packet_unref(m_Packet.get());
        // A decoder that conceals damage still hands out a picture, but says so in its log.
        if ((result < 0 && result != AVERROR(EAGAIN)) || !LastLibraryError().empty()) {
            problem = WhichFrame(index, time) + " is damaged (" + Reason(result) + ")";
        }
    }
    return -1;
}

bool DecodeCursor::Skipped(const ClipIndex& index) {
    if (m_SkipBefore < 0) {
        return false;
    }
    const std::int64_t number = index.FrameOf(PacketTime(m_Packet.get()));
    // For a keyframe at decode position 48 and a landing at 24, packets 24 to 47 go, as do those
    // the index does not know. The first at 48 or later ends the skipping.
    if (number < 0 || index.frames[static_cast<std::size_t>(number)].decodeOrder < m_SkipBefore) {
        return true;
    }
    m_SkipBefore = -1;
    return false;
}

std::string DecodeCursor::WhichFrame(const ClipIndex& index, std::int64_t time) {
    if (time == AV_NOPTS_VALUE) {
        return "a frame without a timestamp";
    }
    if (const std::int64_t number = index.FrameOf(time); number >= 0) {
        return "frame " + std::to_string(number);
    }
    return "a frame near frame " + std::to_string(index.NearestFrame(time));
}

std::string DecodeCursor::Reason(int code) {
    std::string reason = code < 0 && code != AVERROR(EAGAIN) ? AvError(code) : std::string();
    if (!LastLibraryError().empty()) {
        reason += (reason.empty() ? "" : ": ") + LastLibraryError();
        // Cleared once used, so the same text is not blamed on a later packet.
        LastLibraryError().clear();
    }
    return reason;
}

} // namespace Engine::VideoDetail
