/*
 * Hands the program one table of functions that make a decoder, make a clip's sound and find its
 * proxy, reached through a single unmangled C symbol.
 */
#include "engine/video/ClipAudio.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/VideoDecoder.h"

extern "C" const Engine::VideoBackend* tovik_video_backend() {
    static const Engine::VideoBackend backend{
        [](const std::string& path, Engine::VideoDecoderOptions options) {
            return std::make_unique<Engine::VideoDecoder>(path, options);
        },
        [](const std::string& path) { return std::make_unique<Engine::ClipAudio>(path); },
        &Engine::ProxyMatch::Find,
    };
    return &backend;
}
