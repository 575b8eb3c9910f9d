/*
 * Plays mixed float samples on the default SDL audio device through SDL's own queue. Open returns
 * a sink only once its device is running; writing, measuring and dropping then all act on that
 * device's queue.
 */
#include "engine/sdl/SdlAudioSink.h"

#include <SDL.h>

namespace Engine {
namespace {
constexpr int BYTES_A_FRAME = AudioMixer::CHANNELS * static_cast<int>(sizeof(float));
} // namespace

std::unique_ptr<SdlAudioSink> SdlAudioSink::Open(std::string& error) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixer::RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioMixer::CHANNELS;
    // Small device buffers: the clock the picture follows moves in steps of this size.
    wanted.samples = 512;
    // With no callback in the spec, SDL takes its sound from SDL_QueueAudio. Allowing no changes
    // makes SDL convert for the hardware, so BYTES_A_FRAME stays true.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Devices open paused: without this the queue would only grow.
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(device));
}

SdlAudioSink::~SdlAudioSink() {
    SDL_CloseAudioDevice(m_Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioSink::Write(const float* samples, int frames) {
    SDL_QueueAudio(m_Device, samples, static_cast<Uint32>(frames * BYTES_A_FRAME));
}

std::int64_t SdlAudioSink::Pending() const {
    return SDL_GetQueuedAudioSize(m_Device) / BYTES_A_FRAME;
}

void SdlAudioSink::Drop() {
    SDL_ClearQueuedAudio(m_Device);
}

} // namespace Engine
