#pragma once
// An output that writes the mixed sound to a WAV file (16-bit stereo PCM) as the mixer makes it;
// the header is kept true after every write, so a run that ends abruptly leaves a playable file.
// Main thread only.
#include "engine/audio/AudioMixer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class WavAudioSink : public IAudioSink {
public:
    // Nothing when the file cannot be made, with the reason in `error`.
    static std::unique_ptr<WavAudioSink> Create(const std::filesystem::path& path, std::string& error);
    ~WavAudioSink() override;

    void Write(const float* samples, int frames) override;
    // The first write that failed, or empty text.
    const std::string& Error() const { return m_Error; }

private:
    WavAudioSink(std::FILE* file, std::filesystem::path path);
    void WriteHeader();

    std::FILE* m_File;
    std::filesystem::path m_Path;
    std::uint32_t m_DataBytes = 0;
    std::vector<std::int16_t> m_Pcm;
    std::string m_Error;
};

} // namespace Engine
