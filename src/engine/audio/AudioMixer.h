#pragma once
// The sound of a world: its sources are pulled into one output once a frame, after the frame is
// shown. On a manual clock exactly the frame's time in samples is taken each frame, so a headless
// run sounds the same every time and the output's timeline is the game's; on the real clock the
// output is kept a little ahead of what is heard. With no output the samples go nowhere (a null
// device) and the clock runs all the same. Main thread only.
#include <cstdint>
#include <vector>

namespace Engine {

// Where the mixed sound goes: interleaved stereo float samples at AudioMixer::RATE.
class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    virtual void Write(const float* samples, int frames) = 0;
    // Frames written and not heard yet.
    virtual std::int64_t Pending() const { return 0; }
    // Forgets what is written and not heard yet (a pause, a seek).
    virtual void Drop() {}
};

class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    // Adds the next `frames` frames of its sound into `mix` (interleaved stereo); silence adds nothing.
    virtual void MixInto(float* mix, int frames) = 0;
};

class AudioMixer {
public:
    static constexpr int RATE = 48000;
    static constexpr int CHANNELS = 2;

    // Not owned; null for the null device. Set before the first frame.
    void SetSink(IAudioSink* sink) { m_Sink = sink; }
    IAudioSink* Sink() const { return m_Sink; }
    void AddSource(IAudioSource* source);
    void RemoveSource(IAudioSource* source);

    // One frame's mixing: `seconds` of samples on a manual clock, else enough to stay ahead.
    void Pump(double seconds, bool manualClock);
    // Forgets the output not heard yet, so what the sources make next is heard next.
    void Drop();

    // Frames taken from the sources since the start.
    std::int64_t Consumed() const { return m_Consumed; }
    // Frames taken and not heard yet.
    std::int64_t Pending() const;
    // The audio clock: seconds of output heard since the start.
    double Clock() const { return static_cast<double>(m_Consumed - Pending()) / RATE; }

private:
    void Mix(int frames);

    IAudioSink* m_Sink = nullptr;
    std::vector<IAudioSource*> m_Sources;
    std::vector<float> m_Buffer;
    std::int64_t m_Consumed = 0;
    double m_ManualSeconds = 0;
};

} // namespace Engine
