#pragma once
// The parts of video that need FFmpeg: decoding a clip's pictures and its sound, and matching its
// proxy. A program that links them in (tovik::engine_ffmpeg: the tools, the tests) uses them as
// they are; one that does not loads them from the video module beside its executable
// (libtovik_video.so, in the same folder or in the library folder beside bin/). FFmpeg's
// dependency tree is most of what the dynamic loader does at start, so Preload maps the module on
// a thread while the main thread starts the rest; the thread does nothing but load it. While it
// does, the loader's lock is held: another thread that creates a thread, opens a library or
// registers a thread_local destructor waits for the whole load.
#include "engine/video/ProxyMatch.h"
#include "engine/video/VideoDecoder.h"

#include <memory>
#include <string>

namespace Engine {

class ClipAudio;

struct VideoBackend {
    std::unique_ptr<VideoDecoder> (*openDecoder)(const std::string& path, VideoDecoderOptions options);
    std::unique_ptr<ClipAudio> (*openAudio)(const std::string& path);
    ProxyMatch (*findProxy)(const std::string& original);

    // Starts loading the module, unless the backend is linked in. Any thread.
    static void Preload();
    // Linked in, or the module has loaded (whether or not it could be). Any thread.
    static bool IsLoaded();
    // Waits for the load; nullptr with the reason when there is no backend. Any thread.
    static const VideoBackend* Get(std::string& error);
    // Waits for a load that has started; starts none. Any thread.
    static void WaitIfLoading();
};

} // namespace Engine

// The module's one entry point; linked-in backends define it too.
extern "C" const Engine::VideoBackend* tovik_video_backend();
