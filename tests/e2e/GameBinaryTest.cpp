// The game binary, run headless from the outside: flags, exit codes, messages, quit signals.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable. Start copies the child's environment
// from it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The folder comes from the build as a macro, so the test runs the binary that was built and does
// not search PATH.
const fs::path kGame = fs::path(TOVIK_APPS_DIR) / "tovik-game";
const fs::path kScenes = fs::path(TOVIK_TEST_DATA_DIR) / "scenes";

// Reads bytes unchanged, which the PNG check relies on. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the game in its own temporary folder, which holds its data folder and output.
class GameRun {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // runs within one program apart: process 4211 gets tovik-e2e-4211-0, then tovik-e2e-4211-1.
    explicit GameRun(bool withDisplay = false) : m_WithDisplay(withDisplay) {
        static int counter = 0;
        m_Dir = fs::temp_directory_path() /
                ("tovik-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_Dir);
    }
    ~GameRun() {
        std::error_code ec;
        // The overload with an error code reports a failed removal through ec, where the other one
        // would throw out of a destructor.
        fs::remove_all(m_Dir, ec);
    }

    const fs::path& Dir() const { return m_Dir; }
    fs::path DataDir() const { return m_Dir / "data"; }

    // Starts the game and returns at once with its process id, or -1 if it could not be started.
    // The id has to go to Wait, which collects the ended process and reads its output.
    pid_t Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kGame.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) {
            // The pointers lead into the strings of argv, so they are taken only once argv is
            // complete; adding to it later could move the strings. The same holds for env below.
            cargv.push_back(a.data());
        }
        // posix_spawn finds the end of both arrays by a null pointer.
        cargv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view var(*e);
            // Without these two variables the game finds itself on a machine with no display, even
            // when the tests run on a desktop.
            if (m_WithDisplay || (!var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY="))) {
                env.emplace_back(var);
            }
        }
        std::vector<char*> cenv;
        for (auto& e : env) {
            cenv.push_back(e.data());
        }
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and error go to files, not pipes, so the game cannot block on a full
        // pipe while the test waits. O_TRUNC drops the text of an earlier run in the same folder.
        posix_spawn_file_actions_addopen(&actions, 1, (m_Dir / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (m_Dir / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // Returns the error number itself and does not report through errno. The pid is used only
        // when the result is 0.
        int rc = posix_spawn(&pid, kGame.c_str(), &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << kGame;
        return rc == 0 ? pid : -1;
    }

    // A game that has not ended within the bound is killed and the test fails: a hung game must
    // not hold the suite, nor outlive it.
    int Wait(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(60)) {
        int status = 0;
        // Start's -1 must not get further: waitpid takes -1 as any child, and kill takes it as
        // every process it may signal.
        if (pid <= 0) {
            return -1;
        }
        // The steady clock is not moved by changes of the system time, which could otherwise cut
        // the bound short or stretch it.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        pid_t done = 0;
        // With WNOHANG waitpid gives 0 while the game runs, its pid once it has ended and -1 on an
        // error, so anything but 0 ends the loop.
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            // A killed process stays in the process table until it is waited for. This call may
            // block, as SIGKILL cannot be caught or ignored.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the game did not end within " << bound.count() << " s and was killed";
            return -1;
        }
        if (done != pid) {
            return -1;
        }
        // Read only after the game has ended, so the texts are complete. The early returns above
        // leave Out and Err as they were before.
        m_Out = ReadAll(m_Dir / "out.txt");
        m_Err = ReadAll(m_Dir / "err.txt");
        // A death by signal is reported the way shells do it: SIGTERM is 15 and gives 143, which
        // cannot be mistaken for the codes 0, 1 and 2 expected here.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

    const std::string& Out() const { return m_Out; }
    const std::string& Err() const { return m_Err; }

private:
    bool m_WithDisplay;
    fs::path m_Dir;
    std::string m_Out;
    std::string m_Err;
};

// True once the process has its own SIGTERM handler in place (Linux reports caught signals).
bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("SigCgt:")) {
            // The text after the seven characters of "SigCgt:" is a hexadecimal mask in which
            // signal n has bit n - 1. SIGTERM, 15, is bit 14, so a mask of 4000 means it is
            // caught.
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
    }
    // Also reached when the process is gone and its status file cannot be opened.
    return false;
}

TEST(GameBinary, ExitsWithTheCodeAndMessageOfItsCommandLineAndScene) {
    const std::string minimal = (kScenes / "minimal.json").string();
    const std::string unknown = (kScenes / "unknown_class.json").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string err; // a part of the standard error text; "*": not checked
    };
    const Case cases[] = {
        {"the shipped main scene, found from the source tree", {"--headless", "--frames", "3"}, 0, "*"},
        {"a few frames", {"--headless", "--frames", "3", "--scene", minimal}, 0, ""},
        {"every fact and setting flag",
         {"--headless", "--frames=2", "--scene=" + minimal, "--editor", "--platform", "ios", "--seed", "7",
          "--set", "social.init_outcome=fail", "--set", "sheet.service_url=https://sheets.test/"},
         0,
         ""},
        {"unknown class",
         {"--headless", "--frames", "3", "--scene", unknown},
         1,
         unknown +
             ": object 'Canvas/Panel': field 'components[0].type': unknown component class 'NoSuchThing'\n"},
        {"missing scene",
         {"--headless", "--frames", "3", "--scene", (kScenes / "absent.json").string()},
         1,
         "absent.json: cannot open the scene file"},
        {"unknown setting",
         {"--headless", "--frames", "1", "--scene", minimal, "--set", "unknown.key=1"},
         2,
         "tovik-game: --set: unknown setting 'unknown.key'"},
        {"unknown flag",
         {"--bogus"},
         2,
         "tovik-game: The following argument was not expected: --bogus\nRun with --help for more "
         "information.\n"},
        {"bad frame count", {"--frames", "0"}, 2, "tovik-game: --frames: expected a whole number from 1 to"},
        {"bad platform", {"--platform", "wii"}, 2, "tovik-game: --platform: wii not in"},
        {"flag without its value",
         {"--headless", "--scene"},
         2,
         "tovik-game: --scene: expects a value, got the flag --data-dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no case starts with data saved by the one before.
        GameRun run;
        std::vector<std::string> args = c.args;
        // Appended last on purpose: in the case that ends in a bare "--scene", the next argument
        // is then --data-dir, the flag its expected message names.
        args.insert(args.end(), {"--data-dir", run.DataDir().string()});
        EXPECT_EQ(run.Run(args), c.code) << run.Err();
        if (c.err == "*") {
            continue;
        }
        // An empty expectation demands silence. As a substring it would match anything, so it
        // needs its own comparison.
        if (c.err.empty()) {
            EXPECT_EQ(run.Err(), "");
        } else {
            EXPECT_THAT(run.Err(), testing::HasSubstr(c.err));
        }
    }
}

TEST(GameBinary, EndsWithExitOneWhenItsDataFolderCannotBeWritten) {
    GameRun run;
    // A plain file where a parent folder is needed makes creating the data folder fail for root
    // too, which removed write permissions would not.
    std::ofstream(run.Dir() / "plain-file") << "x";
    const fs::path dataDir = run.Dir() / "plain-file" / "data";
    EXPECT_EQ(run.Run({"--headless", "--frames", "1", "--scene", (kScenes / "minimal.json").string(),
                       "--data-dir", dataDir.string()}),
              1);
    EXPECT_THAT(run.Err(),
                testing::HasSubstr("tovik-game: the data folder " + dataDir.string() + " cannot be written"));
}

TEST(GameBinary, PrintsItsUsageOnRequest) {
    GameRun run;
    EXPECT_EQ(run.Run({"--help"}), 0);
    for (const char* flag : {"--scene FILE", "--headless", "--frames N", "--editor", "--platform",
                             "--data-dir DIR", "--seed N", "--set KEY=VALUE", "--screenshot FILE"}) {
        EXPECT_THAT(run.Out(), testing::HasSubstr(flag));
    }
}

TEST(GameBinary, RunsHeadlessWithoutADisplayAndWritesAScreenshot) {
    GameRun run; // no DISPLAY, no --headless
    // The test does not create the shots folder, so the game has to make it before it can write
    // the picture.
    const fs::path shot = run.Dir() / "shots" / "last.png";
    EXPECT_EQ(run.Run({"--frames", "2", "--scene", (kScenes / "minimal.json").string(), "--data-dir",
                       run.DataDir().string(), "--screenshot", shot.string()}),
              0)
        << run.Err();
    const std::string image = ReadAll(shot);
    ASSERT_GT(image.size(), 8u);
    // The first eight bytes of a PNG file are its fixed signature.
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(GameBinary, AScreenshotOntoSomethingThatIsNotARegularFileExitsOneAndLeavesItAlone) {
    struct Case {
        const char* flag;
        std::string value;
        fs::path target;
    };
    // One run serves all the cases, so the count at the end sees what each of them left behind.
    GameRun run;
    const fs::path folder = run.Dir() / "shots";
    fs::create_directories(folder / "inside");
    // The target is kept apart from the value because --screenshot-at takes "1:" before the path,
    // while the message names the path alone.
    const Case cases[] = {
        {"--screenshot", "/dev/full", "/dev/full"},
        {"--screenshot", folder.string(), folder},
        {"--screenshot-at", "1:/dev/full", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + c.value);
        EXPECT_EQ(run.Run({"--frames", "2", "--scene", (kScenes / "minimal.json").string(), "--data-dir",
                           run.DataDir().string(), c.flag, c.value}),
                  1);
        EXPECT_THAT(run.Err(), testing::HasSubstr("screenshot " + c.target.string() + " not written: " +
                                                  c.target.string() + " exists and is not a regular file"));
    }
    // A picture moved into place over the device would have left a regular file here.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // Counts the direct entries only; the default-built iterator is the end.
    EXPECT_EQ(std::distance(fs::directory_iterator(run.Dir()), fs::directory_iterator()), 4)
        << "data, shots, out.txt, err.txt: no temporary file left";
}

TEST(GameBinary, QuitsCleanlyOnATerminationSignal) {
    GameRun run;
    // No --frames here, so the game has no set end and the signal is what stops it.
    pid_t pid = run.Start(
        {"--headless", "--scene", (kScenes / "minimal.json").string(), "--data-dir", run.DataDir().string()});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A SIGTERM sent before the handler is in place would end the process by default, and Wait
    // would return 143 instead of 0.
    while (!CatchesSigterm(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(CatchesSigterm(pid));
    kill(pid, SIGTERM);
    EXPECT_EQ(run.Wait(pid), 0) << run.Err();
}

} // namespace
