#pragma once
// The built apps run as child processes: to their end, or in the background until stopped.
// Every wait is bounded: a hung child is killed and the test fails instead of hanging.
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

struct AppRun {
    int exitCode = -1; // -1 when it did not exit by itself within the limit
    std::string out;
    std::string err;
};

// `app` is a name under the build's apps folder (or an absolute path to any program); `env` adds NAME=VALUE entries; `workDir`, when
// given, is the child's current folder; `stdoutTo`, when given, takes the standard output instead
// of AppRun::out (a file, or /dev/full to fail every write).
AppRun RunApp(const std::string& app, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {},
              std::chrono::milliseconds limit = std::chrono::seconds(60),
              const std::filesystem::path& workDir = {}, const std::filesystem::path& stdoutTo = {});

// python3 running `script` with `args`: the standard library's readers (json, email) check what
// the apps write.
AppRun RunPython(const std::string& script, const std::vector<std::string>& args);

class BackgroundApp {
public:
    BackgroundApp(const std::string& app, const std::vector<std::string>& args);
    ~BackgroundApp();
    BackgroundApp(const BackgroundApp&) = delete;
    BackgroundApp& operator=(const BackgroundApp&) = delete;

    // The first line it printed, waiting for it up to `limit`; empty when none came.
    std::string FirstLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // SIGTERM, then its exit code (-1 when it had to be killed).
    int Stop();
    std::string Err() const;

private:
    std::filesystem::path m_Dir;
    pid_t m_Pid = -1;
};

} // namespace TestSupport
