/*
 * Turns mixed float samples into 16-bit PCM and appends them to a WAV file. Create opens the file
 * and writes a header for zero data bytes; each successful Write then adds its samples, raises
 * m_DataBytes and has WriteHeader rewrite the header from that count. The first failure is kept in
 * m_Error and makes later writes do nothing.
 */
#include "engine/audio/WavAudioSink.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace Engine {
namespace {

// Stores the lowest byte first whatever the host's byte order, as RIFF requires: 48000 (0xBB80)
// becomes 80 BB 00 00.
void Put32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void Put16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

constexpr int HEADER_BYTES = 44;
constexpr int BYTES_A_FRAME = AudioMixer::CHANNELS * 2;

} // namespace

std::unique_ptr<WavAudioSink> WavAudioSink::Create(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + " is not a regular file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path.string() + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    std::unique_ptr<WavAudioSink> sink(new WavAudioSink(file, path));
    sink->WriteHeader();
    // On failure the returning unique_ptr destroys the sink, which closes the file.
    if (!sink->m_Error.empty()) {
        error = sink->m_Error;
        return nullptr;
    }
    return sink;
}

WavAudioSink::WavAudioSink(std::FILE* file, std::filesystem::path path) : m_File(file), m_Path(std::move(path)) {}

WavAudioSink::~WavAudioSink() {
    std::fclose(m_File);
}

void WavAudioSink::WriteHeader() {
    unsigned char header[HEADER_BYTES];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 plus the data: 800
    // frames give 3200 data bytes and 3236 here.
    Put32(header + 4, 36 + m_DataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1); // PCM
    Put16(header + 22, AudioMixer::CHANNELS);
    Put32(header + 24, AudioMixer::RATE);
    Put32(header + 28, AudioMixer::RATE * BYTES_A_FRAME);
    Put16(header + 32, BYTES_A_FRAME);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, m_DataBytes);
    // The seek back to the end matters: without it the next Write would overwrite the sound just
    // after the header.
    if (std::fseek(m_File, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HEADER_BYTES, m_File) != HEADER_BYTES ||
        std::fseek(m_File, 0, SEEK_END) != 0 || std::fflush(m_File) != 0) {
        m_Error = "cannot write " + m_Path.string() + " (" + std::strerror(errno) + ")";
    }
}

void WavAudioSink::Write(const float* samples, int frames) {
    if (!m_Error.empty() || frames <= 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * AudioMixer::CHANNELS;
    // A WAV's sizes are 32-bit: a run that long stops adding to the file.
    if (m_DataBytes + count * 2 > std::numeric_limits<std::uint32_t>::max() - HEADER_BYTES) {
        return;
    }
    m_Pcm.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Samples must already lie in -1 to 1, as the mixer's clamp ensures: 1 becomes 32767, -1
        // becomes -32767 and 0.5 rounds to 16384.
        m_Pcm[i] = static_cast<std::int16_t>(std::lround(samples[i] * 32767.0f));
    }
    if (std::fwrite(m_Pcm.data(), 2, count, m_File) != count) {
        m_Error = "cannot write " + m_Path.string() + " (" + std::strerror(errno) + ")";
        return;
    }
    m_DataBytes += static_cast<std::uint32_t>(count * 2);
    WriteHeader();
}

} // namespace Engine
