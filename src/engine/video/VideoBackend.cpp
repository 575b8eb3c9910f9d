/*
 * Hands out the table of video functions, either from a definition linked into the program or from
 * a shared library loaded at run time. The weak entry point's address is null when nothing defines
 * it, and Preload, IsLoaded and Get test that first. Loading runs at most once, on its own thread;
 * the outcome, good or bad, stays in one shared future that later calls read.
 */
#include "engine/video/VideoBackend.h"

#include "engine/core/Debug.h"
#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <mutex>

// Defined when the backend is linked in; otherwise the module supplies it.
extern "C" const Engine::VideoBackend* tovik_video_backend() __attribute__((weak));

namespace Engine {
namespace {

constexpr const char* MODULE_NAME = "libtovik_video.so";

struct Loaded {
    const VideoBackend* backend = nullptr;
    std::string error;
};

// Beside the executable (a build tree) or in the install's module folder relative to its bin/.
Loaded LoadModule() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    std::string errors;
    for (const std::filesystem::path& file :
         {dir / MODULE_NAME, dir / TOVIK_VIDEO_MODULE_DIR / MODULE_NAME}) {
        if (!std::filesystem::exists(file, ec)) {
            continue;
        }
        // Never closed: decoders and their threads may live until the process ends.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            // A later candidate's failure replaces this text, while a candidate that is merely
            // absent leaves it alone.
            errors = why ? why : file.string();
            continue;
        }
        using Entry = const VideoBackend* (*)();
        if (auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tovik_video_backend"))) {
            return {entry(), {}};
        }
        errors = file.string() + " is not a video module";
    }
    return {nullptr, "the video module cannot be loaded (" +
                         (errors.empty() ? std::string(MODULE_NAME) + " is not beside the program" : errors) +
                         ")"};
}

std::mutex s_Mutex;
// Destroying the last future of a std::async task waits for the task, so a normal exit waits for a
// load under way.
std::shared_future<Loaded> s_Load;

std::shared_future<Loaded> StartLoad() {
    std::lock_guard lock(s_Mutex);
    // A failed load leaves the future valid too, so it is not tried again.
    if (!s_Load.valid()) {
        s_Load = std::async(std::launch::async, &LoadModule).share();
    }
    return s_Load;
}

} // namespace

void VideoBackend::Preload() {
    if (!tovik_video_backend) {
        StartLoad();
    }
}

bool VideoBackend::IsLoaded() {
    if (tovik_video_backend) {
        return true;
    }
    std::lock_guard lock(s_Mutex);
    return s_Load.valid() && s_Load.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const VideoBackend* VideoBackend::Get(std::string& error) {
    if (tovik_video_backend) {
        return tovik_video_backend();
    }
    // The reference outlives the temporary future because s_Load shares the same result and is not
    // reassigned once valid.
    const Loaded& loaded = StartLoad().get();
    error = loaded.error;
    return loaded.backend;
}

void VideoBackend::WaitIfLoading() {
    std::shared_future<Loaded> load;
    {
        // Copied under the lock but waited on outside it; waiting inside would block IsLoaded for
        // the whole load.
        std::lock_guard lock(s_Mutex);
        load = s_Load;
    }
    if (load.valid()) {
        load.wait();
    }
}

int VideoDecoder::FlushErrors() {
    const std::vector<std::string> problems = TakeProblems();
    for (const std::string& problem : problems) {
        Debug::LogError("Video " + Path() + ": " + problem);
    }
    return static_cast<int>(problems.size());
}

} // namespace Engine
