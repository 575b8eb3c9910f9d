/*
 * Runs the engine without a window, on a clock the caller moves by hand, and keeps log messages in
 * memory for checking. The constructor resets the shared engine state, gives saved data a
 * temporary folder and starts recording; the destructor resets again and removes the folder. The
 * state is process-wide, so two hosts alive at once would reset each other.
 */
#include "engine/HeadlessHost.h"

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/WebClient.h"

#include <algorithm>
#include <unistd.h>

namespace Engine {
namespace {
// A function-local static is built on first use, so hooks can be added while other files' statics
// are still being initialised.
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void HeadlessHost::AddResetHook(std::function<void()> hook) {
    Hooks().push_back(std::move(hook));
}

HeadlessHost::HeadlessHost() {
    ResetAll();
    // A data folder of its own, so a test never touches the user's saved data.
    static int s_Counter = 0;
    // Process id plus counter keeps parallel processes, and successive hosts in one process,
    // apart.
    m_DataDir = std::filesystem::temp_directory_path() /
                ("tovik-host-" + std::to_string(::getpid()) + "-" + std::to_string(++s_Counter));
    std::filesystem::remove_all(m_DataDir);
    std::filesystem::create_directories(m_DataDir);
    Application::SetPersistentDataPath(m_DataDir);
    Debug::SetConsoleOutput(false);
    Debug::SetFilterLogType(LogType::Log);
    // The handler captures this, so the destructor has to remove it before m_Logs goes away.
    m_HandlerId = Debug::AddMessageHandler([this](std::string_view message, std::string_view, LogType type) {
        m_Logs.push_back({type, std::string(message)});
    });
}

HeadlessHost::~HeadlessHost() {
    ResetAll();
    std::error_code ec;
    // The error_code overload keeps a failed delete from throwing out of the destructor.
    std::filesystem::remove_all(m_DataDir, ec);
    Debug::RemoveMessageHandler(m_HandlerId);
    Debug::SetConsoleOutput(true);
    Debug::SetFilterLogType(LogType::Log);
}

void HeadlessHost::ResetAll() {
    // The world goes first, so OnDestroy hooks run before the services below are reset.
    World::Get().Shutdown();
    WebClient::Reset();
    PlayerPrefs::Close();
    for (auto& hook : Hooks()) {
        hook();
    }
    SceneManager::Reset();
    MainThreadDispatcher::Clear();
    Application::Reset();
    Input::Reset();
    Time::UseManualClock();
    Time::Reset();
}

Scene& HeadlessHost::LoadSceneFile(const std::filesystem::path& file) {
    return SceneLoader::LoadFile(file, 0);
}

Scene& HeadlessHost::LoadSceneString(std::string_view json, std::string_view name) {
    return SceneLoader::LoadString(json, name, std::string(name) + ".json", 0);
}

void HeadlessHost::Step(int frames, double dt) {
    for (int i = 0; i < frames && !World::Get().IsQuitting(); ++i) {
        Time::AdvanceClock(dt);
        World::Get().Frame();
    }
}

// Steps by dt and cuts the last step to fit: 1 second at 0.3 runs 0.3, 0.3, 0.3 and 0.1. The 1e-9
// slack stops rounding from adding a tiny extra frame. dt must be above zero for the loop to end.
void HeadlessHost::AdvanceTime(double seconds, double dt) {
    double target = Time::RealtimeSinceStartup() + seconds;
    while (Time::RealtimeSinceStartup() + 1e-9 < target && !World::Get().IsQuitting()) {
        Step(1, std::min(dt, target - Time::RealtimeSinceStartup()));
    }
}

void HeadlessHost::Pause() {
    World::Get().PostPause(true);
}
void HeadlessHost::Resume() {
    World::Get().PostPause(false);
}
void HeadlessHost::Quit() {
    World::Get().PostQuit();
}

std::vector<std::string> HeadlessHost::Messages() const {
    std::vector<std::string> out;
    for (const auto& line : m_Logs) {
        out.push_back(line.message);
    }
    return out;
}

bool HeadlessHost::HasLog(std::string_view message) const {
    return CountLog(message) > 0;
}

int HeadlessHost::CountLog(std::string_view message) const {
    return static_cast<int>(
        std::count_if(m_Logs.begin(), m_Logs.end(), [&](const LogLine& l) { return l.message == message; }));
}

} // namespace Engine
