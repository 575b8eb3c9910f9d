#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// On the real clock: how far ahead of what is heard the output is kept. Enough to ride out a
// slow frame, little enough that a pause or a seek is heard at once.
constexpr double AHEAD_SECONDS = 0.06;
// A frame after a long stall (a breakpoint, a load) mixes no more than this.
constexpr int MAX_FRAMES_A_PUMP = AudioMixer::RATE / 4;

} // namespace

void AudioMixer::AddSource(IAudioSource* source) {
    if (source && std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end()) {
        m_Sources.push_back(source);
    }
}

void AudioMixer::RemoveSource(IAudioSource* source) {
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end());
}

std::int64_t AudioMixer::Pending() const {
    return m_Sink ? std::clamp<std::int64_t>(m_Sink->Pending(), 0, m_Consumed) : 0;
}

void AudioMixer::Drop() {
    if (m_Sink) {
        m_Sink->Drop();
    }
}

void AudioMixer::Pump(double seconds, bool manualClock) {
    std::int64_t frames = 0;
    if (manualClock) {
        // Counted from the sum of the frames' times, so rounding never drifts.
        if (std::isfinite(seconds) && seconds > 0) {
            m_ManualSeconds += seconds;
        }
        frames = std::llround(m_ManualSeconds * RATE) - m_Consumed;
    } else {
        frames = std::llround(AHEAD_SECONDS * RATE) - Pending();
    }
    if (frames > 0) {
        Mix(static_cast<int>(std::min<std::int64_t>(frames, MAX_FRAMES_A_PUMP)));
    }
}

void AudioMixer::Mix(int frames) {
    if (m_Sources.empty() && !m_Sink) {
        // Silence into the null device: only the clock moves.
        m_Consumed += frames;
        return;
    }
    m_Buffer.assign(static_cast<std::size_t>(frames) * CHANNELS, 0.0f);
    for (IAudioSource* source : m_Sources) {
        source->MixInto(m_Buffer.data(), frames);
    }
    for (float& sample : m_Buffer) {
        sample = std::clamp(sample, -1.0f, 1.0f);
    }
    m_Consumed += frames;
    if (m_Sink) {
        m_Sink->Write(m_Buffer.data(), frames);
    }
}

} // namespace Engine
