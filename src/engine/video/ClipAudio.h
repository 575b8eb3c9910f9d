#pragma once
// A clip's first audio track as a source of the world's mixer: decoded, resampled to the mixer's
// rate and layout, and sounded from a chosen time of the clip. Its clock is the time of the next
// sample it makes, on the container's clock (the same the clip's frame times count in). Decoding
// an audio track costs little, so it is done as the mixer pulls, on the main thread. Main thread only.
#include "engine/audio/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct ClipAudioState;

class ClipAudio : public IAudioSource {
public:
    explicit ClipAudio(const std::string& path);
    ~ClipAudio() override;
    ClipAudio(const ClipAudio&) = delete;
    ClipAudio& operator=(const ClipAudio&) = delete;

    // The clip has a track that decodes. Without one the clip is silent; Problem() says why when
    // it has a track that cannot be played.
    bool HasSound() const;
    const std::string& Problem() const;

    // Sounds from clip time `seconds` on (a seek of the track).
    void Start(double seconds);
    // Silent until the next Start.
    void Stop();
    bool IsSounding() const { return m_Sounding; }
    // Sounding, with the whole track made: what follows is silence.
    bool Ended() const { return m_Sounding && m_Ended && m_Read >= m_Samples.size(); }
    // The clip time of the next sample it makes; meaningful while sounding.
    double NextTime() const { return m_NextTime; }
    // 0 (silent) to 1 (as recorded).
    void SetVolume(float volume) { m_Volume = volume; }

    void MixInto(float* mix, int frames) override;

private:
    // Decodes the next piece of the track into the queue; false once the track is over.
    bool DecodeMore();
    void Append(const float* samples, int frames, double start);

    std::unique_ptr<ClipAudioState> m_State;
    std::string m_Problem;
    std::vector<float> m_Samples; // interleaved, from m_Read on not sounded yet
    std::size_t m_Read = 0;
    double m_NextTime = 0;  // clip time of m_Samples[m_Read]
    double m_TailTime = 0;  // clip time just after the last queued sample
    bool m_Sounding = false;
    bool m_Ended = false;
    float m_Volume = 1;
};

} // namespace Engine
