// tovik-prefs end to end, through the built binary.
#include "common/TempDir.h"
#include "data/SecurityLocalPrefs.h"
#include "data/StringCipher.h"
#include "engine/store/BuildSettings.h"
#include "engine/store/PlayerPrefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; RunTool hands it to the child so that
// the tool inherits the test's environment.
extern char** environ;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool once and waits for it to end. Output goes to files instead of pipes, so a long
// output cannot fill a pipe and block the child while the parent is waiting.
ToolRun RunTool(const std::vector<std::string>& args) {
    const std::string tool = std::string(TOVIK_APPS_DIR) + "/tovik-prefs";
    TestSupport::TempDir outputs;
    const std::string outFile = (outputs / "out").string();
    const std::string errFile = (outputs / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child, before the tool starts: descriptors 1 and 2 become
    // the two files, while the test's own output stays where it was.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes pointers to non-const char although it leaves the strings alone. The
    // vector only borrows them, so tool and args must outlive the call.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // The argument array has to end with a null pointer; there is no separate count.
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // WEXITSTATUS means something only after a normal exit. A tool ended by a signal gives -1,
        // as does one that never started, and no test expects that value.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after the wait, when the tool has finished writing, and before the temporary folder
    // goes out of scope.
    run.out = TestSupport::ReadFile(outFile);
    run.err = TestSupport::ReadFile(errFile);
    return run;
}

class PrefsTool : public ::testing::Test {
protected:
    // The store is shared by the whole process, so it is closed here too, in case a failed check
    // leaves a test before its own Close.
    void TearDown() override { Engine::PlayerPrefs::Close(); }
    // Puts the test's folder in front of the command, so the tool works on that settings file.
    // Commands that need no settings, such as decipher, go to RunTool directly.
    ToolRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", m_Dir.Path().string()});
        return RunTool(args);
    }
    TestSupport::TempDir m_Dir;
};

} // namespace

TEST_F(PrefsTool, SetGetListAndDeleteOnTheGamesOwnFile) {
    EXPECT_EQ(Run({"set", "name", "a\tb"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "--int", "count", "-12"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "--float", "ratio", "0.25"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "--secure", "--int", "gold", "300"}).exitCode, 0);

    EXPECT_EQ(Run({"get", "count"}).out, "-12\n");
    EXPECT_EQ(Run({"get", "--secure", "gold"}).out, "300\n");
    // A secure value is stored under a derived name and as enciphered text. That is why gold,
    // though set with --int, is listed below as a string.
    const std::string hashed = SecurityLocalPrefs::StoredKeyName("gold");
    ToolRun list = Run({"list"});
    EXPECT_EQ(list.exitCode, 0);
    // Keys in byte order; the hashed name sorts first.
    ASSERT_LT(hashed, "count");
    // A row is key, type and value with tabs between them. The tab inside "a\tb" is therefore
    // printed as a backslash and a t, while get prints the real tab.
    EXPECT_EQ(list.out, hashed + "\tstring\t" + SecurityLocalPrefs::Encipher("300") +
                            "\ncount\tint\t-12\nname\tstring\ta\\tb\nratio\tfloat\t0.25\n");

    // The game's code reads what the tool wrote.
    Engine::PlayerPrefs::Open(m_Dir / "settings.db");
    EXPECT_EQ(Engine::PlayerPrefs::GetString("name"), "a\tb");
    EXPECT_EQ(Engine::PlayerPrefs::GetFloat("ratio"), 0.25f);
    EXPECT_EQ(SecurityLocalPrefs::GetInt("gold", 0), 300);
    // Closed before the tool opens the same file again from another process.
    Engine::PlayerPrefs::Close();

    EXPECT_EQ(Run({"delete", "--secure", "gold"}).exitCode, 0);
    ToolRun missing = Run({"get", "--secure", "gold"});
    EXPECT_EQ(missing.exitCode, 1);
    // The error gives the name that was asked for, not the derived one in the file.
    EXPECT_NE(missing.err.find("nothing stored under gold"), std::string::npos);
    // Without --secure the key is taken literally, and no plain entry called gold was ever stored.
    EXPECT_EQ(Run({"delete", "gold"}).exitCode, 1);
    EXPECT_EQ(Run({"get", "name"}).out, "a\tb\n");
}

TEST_F(PrefsTool, DeciphersTheSupportLogText) {
    ToolRun ok = RunTool({"decipher", Tovik::StringCipher::EncryptMarked("{\"level\":4}")});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "{\"level\":4}\n");
    ToolRun bad = RunTool({"decipher", "2AAAA"});
    EXPECT_EQ(bad.exitCode, 1);
    // Text that cannot be deciphered leaves standard output empty, so a caller never mistakes an
    // error for a result.
    EXPECT_TRUE(bad.out.empty());
}

TEST_F(PrefsTool, BadArgumentsAreUsageErrors) {
    // The cases cover a missing command, an unknown one, too few or too many operands, a number
    // with trailing text (12x), two types at once, and options that the command does not take.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"get"},
        {"get", "a", "b"},
        {"set", "--int", "k", "12x"},
        {"set", "--int", "--float", "k", "1"},
        {"list", "--secure"},
        {"get", "--verbose", "k"},
        {"--data-dir"},
        {"decipher"},
    };
    for (const auto& args : cases) {
        // An empty list and a bare --data-dir must reach the tool as they are. Run would put a
        // valid folder in front and so change what is being tested.
        ToolRun run = args.empty() || args[0] == "--data-dir" ? RunTool(args) : Run(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_TRUE(run.err.starts_with("tovik-prefs: ")) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nRun with --help for more information.\n")) << run.err;
    }
    // Reading makes no settings file.
    EXPECT_EQ(Run({"get", "k"}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "settings.db"));
}

// Support staff must not take a file the tool cannot read for a player without data.
TEST_F(PrefsTool, AFileItCannotReadIsReportedAndOnlyAWriteMovesItAside) {
    const std::filesystem::path file = m_Dir / "settings.db";
    // Counts the files moved aside by the start of their name; each comparison adds 0 or 1.
    auto asideFiles = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path())) {
            n += entry.path().filename().string().starts_with("settings.db.unreadable-");
        }
        return n;
    };

    TestSupport::WriteFile(file, "this is not a database at all, just some text\n");
    for (const std::vector<std::string>& read : {std::vector<std::string>{"list"}, {"get", "k"}}) {
        ToolRun run = Run(read);
        EXPECT_EQ(run.exitCode, 1) << read[0];
        EXPECT_TRUE(run.out.empty()) << read[0];
        EXPECT_NE(run.err.find("is not a readable settings file"), std::string::npos) << run.err;
        EXPECT_EQ(asideFiles(), 0) << read[0];
        EXPECT_EQ(TestSupport::ReadFile(file), "this is not a database at all, just some text\n");
    }
    // A write may go ahead: the unreadable file is moved aside, the message says where, and a new
    // settings file takes its place. The get that follows reads from the new one.
    ToolRun write = Run({"set", "k", "v"});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_NE(write.err.find("moved to"), std::string::npos) << write.err;
    EXPECT_EQ(asideFiles(), 1);
    EXPECT_EQ(Run({"get", "k"}).out, "v\n");

    // Held by a running game.
    {
        sqlite3* game = nullptr;
        // A second connection in the test process plays the game. Its exclusive transaction keeps
        // the tool, a separate process, from reading the file.
        ASSERT_EQ(sqlite3_open(file.c_str(), &game), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(game,
                               "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ToolRun locked = Run({"list"});
        sqlite3_exec(game, "COMMIT", nullptr, nullptr, nullptr);
        // In exclusive locking mode SQLite keeps the file lock after COMMIT, so it is the close
        // that releases it.
        sqlite3_close(game);
        EXPECT_EQ(locked.exitCode, 1);
        EXPECT_TRUE(locked.out.empty());
        EXPECT_NE(locked.err.find("cannot read"), std::string::npos) << locked.err;
        EXPECT_NE(locked.err.find("locked"), std::string::npos) << locked.err;
    }

    // A folder in the file's place.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    // A folder is treated differently from the text file above: even set refuses, and the folder
    // stays where it is.
    for (const std::vector<std::string>& any :
         {std::vector<std::string>{"list"}, {"get", "k"}, {"set", "k", "v"}, {"delete", "k"}}) {
        ToolRun run = Run(any);
        EXPECT_EQ(run.exitCode, 1) << any[0];
        EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("folder"), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_directory(file));
    }
}
