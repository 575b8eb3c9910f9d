#pragma once
// A demuxer and a decoder moving forward through the clip from a keyframe. Owned by one thread.
#include "engine/video/ClipIndex.h"

#include <cstdint>
#include <string>

namespace Engine::VideoDetail {

class DecodeCursor {
public:
    // One thread for a cursor that seeks often: frame threads would refill their pipeline after
    // every seek. More for one that decodes long runs.
    std::string Open(const std::string& path, int threads);

    // The last frame handed out since the last seek, or -1.
    std::int64_t LastOut() const { return m_LastOut; }

    // Places the cursor so that the next packet fed to the decoder is the keyframe `key`.
    void Seek(const ClipIndex& index, std::int64_t key);

    // Decodes the next frame in presentation order into `frame` and returns its number; -1 once
    // the stream has ended. Problems met on the way are left in `problem`.
    std::int64_t Next(const ClipIndex& index, AVFrame* frame, std::string& problem);

private:
    // Packets before the keyframe a seek aimed at are dropped unread.
    bool Skipped(const ClipIndex& index);

    // A packet past the indexed frames (or between them) has no number of its own.
    static std::string WhichFrame(const ClipIndex& index, std::int64_t time);

    static std::string Reason(int code);

    FormatPtr m_Format;
    CodecPtr m_Codec;
    PacketPtr m_Packet;
    int m_Stream = -1;
    bool m_InputEnded = false;
    std::int64_t m_LastOut = -1;
    std::int64_t m_SkipBefore = -1;
};

} // namespace Engine::VideoDetail
