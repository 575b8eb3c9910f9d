/*
 * Keeps the facts and requests of the running application in an ApplicationState held by the
 * current engine Context, which the static methods read and write through State(). The title name
 * and the product and system strings are function statics instead, so they belong to the process
 * and outlive Reset. A quit request is only a flag for others to poll, while StopAtOnce ends the
 * process itself or hands over to an installed handler.
 */
#include "engine/core/Application.h"

#include "engine/core/Context.h"
#include "engine/core/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Engine {
struct ApplicationState {
    bool editor = false;
    RuntimePlatform platform = RuntimePlatform::Desktop;
    // Empty until PersistentDataPath is first called or a path is set.
    std::filesystem::path dataPath;
    ScreenInfo screen;
    int targetFrameRate = -1;
    bool quitRequested = false;
    std::string lastUrl;
    std::function<void(int)> stopHandler;
};

TOVIK_ENGINE_STATE(ApplicationState)

namespace {

// Looked up on each call and not cached, so a change of the current context takes effect at once.
ApplicationState& State() {
    return Context::Current().Get<ApplicationState>();
}

// Outside the engine context: a process is one title, whatever contexts it makes and resets.
std::string& TitleNameStorage() {
    static std::string name = "tovik";
    return name;
}

// An environment variable that is set but empty counts as missing. With no XDG_DATA_HOME and
// HOME=/home/me, the title "tovik" gets /home/me/.local/share/tovik; with neither, a folder under
// the temporary directory.
std::filesystem::path DefaultDataPath() {
    const std::string& title = TitleNameStorage();
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / title;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / title;
    }
    return std::filesystem::temp_directory_path() / title;
}

} // namespace

bool Application::IsEditor() {
    return State().editor;
}
void Application::SetEditor(bool editor) {
    State().editor = editor;
}

RuntimePlatform Application::Platform() {
    return State().platform;
}
void Application::SetPlatform(RuntimePlatform platform) {
    State().platform = platform;
}
bool Application::IsMobilePlatform() {
    return State().platform != RuntimePlatform::Desktop;
}

std::string_view Application::PlatformName(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::Android:
        return "android";
    case RuntimePlatform::IPhonePlayer:
        return "ios";
    case RuntimePlatform::Desktop:
        return "desktop";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "desktop";
}

const std::string& Application::TitleName() {
    return TitleNameStorage();
}

void Application::SetTitleName(std::string name) {
    TitleNameStorage() = std::move(name);
}

const std::string& Application::ProductName() {
    static const std::string name = "Tovik";
    return name;
}

const std::string& Application::Version() {
    static const std::string version = "0.1.0";
    return version;
}

const std::string& Application::Identifier() {
    static const std::string id = "com.tovik.game";
    return id;
}

const std::string& Application::DeviceModel() {
    // Asked of the system once, on the first call, then kept for the life of the process.
    static const std::string model = [] {
        utsname u{};
        return uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
    }();
    return model;
}

const std::string& Application::OperatingSystem() {
    static const std::string os = [] {
        utsname u{};
        return uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string("unknown");
    }();
    return os;
}

// The default is worked out once and stored, so a title name set after the first call no longer
// moves the folder. Setting an empty path makes the next call derive it again.
const std::filesystem::path& Application::PersistentDataPath() {
    ApplicationState& state = State();
    if (state.dataPath.empty()) {
        state.dataPath = DefaultDataPath();
    }
    std::error_code ec;
    // Runs on every call, so a folder deleted meanwhile is made again. A failure is swallowed and
    // the path is returned anyway, so callers must still handle errors when they open files there.
    std::filesystem::create_directories(state.dataPath, ec);
    return state.dataPath;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    State().dataPath = std::move(path);
}

// The reference points into the context's state, so a later SetScreen or Reset shows through it.
const ScreenInfo& Application::Screen() {
    return State().screen;
}
void Application::SetScreen(const ScreenInfo& screen) {
    State().screen = screen;
}

int Application::TargetFrameRate() {
    return State().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}

void Application::OpenURL(const std::string& url) {
    // Recorded before the check below, so LastOpenedURL reports the address even when nothing is
    // launched. The variable's mere presence turns launching off, whatever its value.
    State().lastUrl = url;
    if (std::getenv("TOVIK_NO_OPEN")) {
        return;
    }
    // argv, not a shell: the address cannot become a command.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        Debug::LogWarning("OpenURL: xdg-open is not available");
    }
}

const std::string& Application::LastOpenedURL() {
    return State().lastUrl;
}

void Application::Quit() {
    State().quitRequested = true;
}
bool Application::IsQuitRequested() {
    return State().quitRequested;
}
void Application::ClearQuitRequest() {
    State().quitRequested = false;
}

void Application::StopAtOnce(int exitCode) {
    // Both flushes must come first, because _Exit skips stdio buffers, destructors and atexit
    // handlers.
    Debug::Flush();
    std::fflush(stdout);
    if (State().stopHandler) {
        State().stopHandler(exitCode);
        // A test handler that returns must not let the caller run on as if nothing happened.
        throw std::runtime_error("application stopped");
    }
    std::_Exit(exitCode);
}

void Application::SetStopHandler(std::function<void(int)> handler) {
    State().stopHandler = std::move(handler);
}

// Keeps only the data path. The stop handler goes with the rest, so a test must install it again,
// or StopAtOnce will end the process.
void Application::Reset() {
    auto path = State().dataPath;
    State() = ApplicationState{};
    State().dataPath = path;
}

} // namespace Engine
