#pragma once
// The mixed sound to the default SDL audio device, queued from the main thread. Main thread only.
#include "engine/audio/AudioMixer.h"

#include <memory>
#include <string>

namespace Engine {

class SdlAudioSink : public IAudioSink {
public:
    // Nothing when no device opens, with SDL's reason in `error`.
    static std::unique_ptr<SdlAudioSink> Open(std::string& error);
    ~SdlAudioSink() override;

    void Write(const float* samples, int frames) override;
    std::int64_t Pending() const override;
    void Drop() override;

private:
    explicit SdlAudioSink(unsigned device) : m_Device(device) {}
    unsigned m_Device;
};

} // namespace Engine
