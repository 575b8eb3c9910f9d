#pragma once
// Recently decoded frames of one decoder's worker, so a step back costs no decode. Worker thread
// only.
#include "engine/video/FfmpegHandles.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace Engine::VideoDetail {

// Least recently used dropped first once over the byte budget.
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
        Ffmpeg::FramePtr kept(av_frame_alloc());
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
        Ffmpeg::FramePtr frame;
        std::size_t bytes;
    };
    std::size_t m_Budget;
    std::size_t m_Bytes = 0;
    std::list<Entry> m_Entries;
    std::unordered_map<std::int64_t, std::list<Entry>::iterator> m_Where;
};

} // namespace Engine::VideoDetail
