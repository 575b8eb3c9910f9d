/*
 * Starts programs with their output sent to files and collects their exit codes by polling. RunApp
 * spawns, waits and reads the files back before its temporary folder goes. BackgroundApp keeps the
 * process id and a folder of its own, so output can be read while the child still runs, and Stop
 * ends and reaps it.
 */
#include "common/AppProcess.h"

#include "common/TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace TestSupport {
namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::string& app, const std::vector<std::string>& args,
            const std::vector<std::string>& extraEnv, const fs::path& out, const fs::path& err,
            const fs::path& workDir = {}) {
    const std::string path = app.starts_with('/') ? app : std::string(TOVIK_APPS_DIR) + "/" + app;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must be complete by now: a later
    // insertion could move the strings. The null entry marks the end for the child; the
    // environment below follows the same pattern.
    std::vector<char*> cargv;
    for (auto& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> cenv;
    for (auto& e : env) {
        cenv.push_back(e.data());
    }
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they were added, so relative output paths are resolved before
    // the change of folder below.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code, or -1 when the child had to be killed after `limit`.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends, and it reaps the child so
            // that no zombie stays behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Death by a signal also gives -1; a normal exit with 3 gives 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path FreshDir() {
    static int counter = 0;
    // The process id keeps parallel test programs apart and the counter keeps folders within one
    // apart: process 42 starts with tovik-app-42-1.
    fs::path dir = fs::temp_directory_path() /
                   ("tovik-app-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir);
    return dir;
}

} // namespace

AppRun RunApp(const std::string& app, const std::vector<std::string>& args,
              const std::vector<std::string>& env, std::chrono::milliseconds limit,
              const std::filesystem::path& workDir, const std::filesystem::path& stdoutTo) {
    TempDir dir;
    AppRun run;
    pid_t pid = Spawn(app, args, env, stdoutTo.empty() ? dir / "out" : stdoutTo, dir / "err", workDir);
    if (pid > 0) {
        run.exitCode = WaitFor(pid, limit);
    }
    // With stdoutTo given, no "out" file is made here, so this reads as empty text. The same holds
    // after a failed spawn, where exitCode keeps its -1.
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    return run;
}

AppRun RunPython(const std::string& script, const std::vector<std::string>& args) {
    TempDir dir;
    WriteFile(dir / "script.py", script);
    std::vector<std::string> all{(dir / "script.py").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunApp("/usr/bin/python3", all);
}

BackgroundApp::BackgroundApp(const std::string& app, const std::vector<std::string>& args)
    : m_Dir(FreshDir()) {
    m_Pid = Spawn(app, args, {}, m_Dir / "out", m_Dir / "err");
}

BackgroundApp::~BackgroundApp() {
    // The child must be gone before its output folder is removed.
    Stop();
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
}

std::string BackgroundApp::FirstLine(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::string out = ReadFile(m_Dir / "out");
        // Only a line ended by a newline counts, so a half-written one is not returned.
        if (size_t end = out.find('\n'); end != std::string::npos) {
            return out.substr(0, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

int BackgroundApp::Stop() {
    // Passing -1 to kill would signal every process the user may signal, so a failed spawn must
    // stop here.
    if (m_Pid <= 0) {
        return -1;
    }
    kill(m_Pid, SIGTERM);
    int code = WaitFor(m_Pid, std::chrono::seconds(10));
    // Makes a second call, such as the destructor's after an explicit Stop, return early instead
    // of signalling an id the system may have reused.
    m_Pid = -1;
    return code;
}

std::string BackgroundApp::Err() const {
    return ReadFile(m_Dir / "err");
}

} // namespace TestSupport
