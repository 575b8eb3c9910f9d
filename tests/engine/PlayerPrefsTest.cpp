/*
 * Tests the settings store against real SQLite files in a temporary folder. Changes are held in
 * memory until Save commits them, and closing and opening again shows what truly reached the file.
 * Further tests kill a saving process, spoil the file in several ways, lock it from a second
 * connection and look at its side files on disk. The store is global, so the fixture opens it
 * before each test and closes it after, and a test that touches the file directly usually closes
 * the store first.
 */
#include "engine/store/PlayerPrefs.h"
#include "common/TempDir.h"
#include "common/TestLog.h"
#include "engine/time/WallClock.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using Engine::PlayerPrefs;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Each test starts with an open store on a new file. TearDown runs before m_Dir is destroyed, so
// the store is closed while its folder still exists. Tests may close the store themselves;
// TearDown then closes it once more.
class PlayerPrefsFile : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Open(File()); }
    void TearDown() override {
        PlayerPrefs::Close();
        // One test freezes the wall clock, which is shared by the whole process, so it is set back
        // here for the tests that follow.
        Engine::WallClock::UseSystem();
    }
    std::filesystem::path File() const { return m_Dir / "settings.db"; }
    // Closing drops whatever was not saved, so reads after this come from the file.
    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(File());
    }
    // Lists the main files that were moved aside, without their journal, log or index files, so
    // one bad store counts once. The order is whatever the directory gives.
    std::vector<std::filesystem::path> AsideFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings.db.unreadable-") && !name.ends_with("-journal") &&
                !name.ends_with("-wal") && !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    TestSupport::TempDir m_Dir;
};

// Works on the file through its own connection, past the store. Opening creates the file if it is
// missing, which the other-schema case relies on. It returns void because the ASSERT macros need
// that.
void Sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Another process holding the file the way a running writer can: no one else reads it meanwhile.
class LockedFile {
public:
    // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow.
    explicit LockedFile(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_Db), SQLITE_OK);
        // In write-ahead log mode BEGIN EXCLUSIVE alone would still let others read, so the
        // locking mode is set first. The SELECT needs the prefs table, so the store must have been
        // saved to this file before.
        EXPECT_EQ(sqlite3_exec(m_Db,
                               "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(m_Db);
    }
    ~LockedFile() { Release(); }
    // In exclusive locking mode the commit alone does not give up the lock; closing the connection
    // does. Clearing the pointer lets the destructor call this again after a test has released the
    // file early.
    void Release() {
        if (m_Db) {
            sqlite3_exec(m_Db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_Db);
            m_Db = nullptr;
        }
    }

private:
    sqlite3* m_Db = nullptr;
};

} // namespace

TEST_F(PlayerPrefsFile, EverySlotKindRoundTripsAcrossAReopen) {
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The 22 bytes also take in the literal's closing zero, so the value ends in one too.
    const std::string text = std::string("h\xc3\xa9llo\n\"quoted\"\0after", 22);
    PlayerPrefs::SetInt("int.min", std::numeric_limits<int>::min());
    PlayerPrefs::SetInt("int.max", std::numeric_limits<int>::max());
    PlayerPrefs::SetFloat("float", 0.1f);
    // The smallest float above zero comes back as 0 if denormals are flushed on the way.
    PlayerPrefs::SetFloat("float.tiny", std::numeric_limits<float>::denorm_min());
    // SQLite turns a NaN bound as a plain REAL into NULL, so this value needs care on its way to
    // the file and back.
    PlayerPrefs::SetFloat("float.nan", std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::SetFloat("float.inf", -std::numeric_limits<float>::infinity());
    PlayerPrefs::SetString("text", text);
    PlayerPrefs::SetString("empty", "");
    // The same key changes kind before the save; only the later integer may remain.
    PlayerPrefs::SetString("replaced", "was text");
    PlayerPrefs::SetInt("replaced", 5);
    PlayerPrefs::SetInt("deleted", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // The key is already in the file, so the second save has to remove its row, not just forget it
    // in memory.
    PlayerPrefs::DeleteKey("deleted");
    PlayerPrefs::SetInt("unsaved", 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("unsaved"));
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("dropped", 1); // not saved: lost on close
    Reopen();

    EXPECT_EQ(PlayerPrefs::GetInt("int.min"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetInt("int.max"), std::numeric_limits<int>::max());
    EXPECT_EQ(PlayerPrefs::GetFloat("float"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetFloat("float.tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("float.nan")));
    EXPECT_EQ(PlayerPrefs::GetFloat("float.inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlayerPrefs::GetString("text"), text);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    // A stored empty string is a value, so the default is not used.
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
    EXPECT_EQ(PlayerPrefs::GetInt("replaced"), 5);
    EXPECT_EQ(PlayerPrefs::GetString("replaced", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("deleted"));
    EXPECT_TRUE(PlayerPrefs::HasKey("unsaved"));
    EXPECT_FALSE(PlayerPrefs::HasKey("dropped"));
    // Another kind under a key reads as the caller's default.
    EXPECT_EQ(PlayerPrefs::GetInt("text", -7), -7);
    EXPECT_EQ(PlayerPrefs::GetFloat("int.max", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::KindOf("float"), PlayerPrefs::Kind::Float);
    // Four floats, two integer limits, text, empty, replaced and unsaved make ten; a replaced key
    // counts once.
    EXPECT_EQ(PlayerPrefs::Keys().size(), 10u);

    // The clearing and the new key go out in one save, and the key set after DeleteAll must
    // survive it.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after.all", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::Keys(), std::vector<std::string>{"after.all"});
}

// A child process saves numbered states without end and reports each through a pipe; the parent
// kills it at some point and opens the file itself. Every value in a state derives from its
// number, so the parent can tell a whole state from a mix of two.
TEST_F(PlayerPrefsFile, KilledWhileSavingLeavesOneCommittedState) {
    constexpr int KEYS = 20;
    for (int round = 0; round < 4; ++round) {
        // An open SQLite connection must not be carried across a fork, so the store is closed here
        // and the child opens its own.
        PlayerPrefs::Close();
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            PlayerPrefs::Open(File());
            // Numbering goes on from the state the last round left, so a state is never mistaken
            // for one from an earlier round. The loop ends only by the kill or by _exit.
            for (int i = PlayerPrefs::GetInt("k0") + 1;; ++i) {
                for (int k = 0; k < KEYS; ++k) {
                    PlayerPrefs::SetInt("k" + std::to_string(k), i);
                }
                // The length changes with each state, so saves differ in size: state 10 writes 80
                // x's and then "10".
                PlayerPrefs::SetString("text", std::string(static_cast<size_t>(i % 997) * 8, 'x') +
                                                   std::to_string(i));
                // Odd states remove a row and even ones write it, so a kill can also fall on a
                // save that deletes.
                if (i % 2) {
                    PlayerPrefs::DeleteKey("even");
                } else {
                    PlayerPrefs::SetFloat("even", static_cast<float>(i));
                }
                // The number is sent only after Save has returned true, so what the parent reads
                // has been committed. _exit leaves without running the test program's exit
                // handlers in the child.
                if (!PlayerPrefs::Save() || write(pipeFds[1], &i, sizeof i) != sizeof i) {
                    _exit(1);
                }
            }
        }
        // While the parent held a write end of its own, the pipe would never report its end and
        // the draining loop below would hang.
        close(pipeFds[1]);
        // Let a few saves commit, then kill it at a moment that differs from round to round.
        int committed = 0;
        // Waits for 5, 12, 19 and 26 reported saves in the four rounds; each read blocks until the
        // child has sent one.
        for (int n = 0; n < 5 + round * 7; ++n) {
            ASSERT_EQ(read(pipeFds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
        }
        usleep(static_cast<useconds_t>(round * 700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // False if the child left by itself through _exit(1), which would mean a save or a report
        // failed before the kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        int later = 0;
        // The child may have reported more saves before it died. With it gone, the rest of the
        // pipe is read to its end, and the last number is the newest reported state.
        while (read(pipeFds[0], &later, sizeof later) == static_cast<ssize_t>(sizeof later)) {
            committed = later;
        }
        close(pipeFds[0]);

        TestSupport::LogCapture log;
        PlayerPrefs::Open(File());
        // Recovery after a kill is ordinary: nothing may be logged and no file moved aside.
        EXPECT_TRUE(log.Lines().empty()) << log.Messages().front();
        int state = PlayerPrefs::GetInt("k0");
        // The save in flight at the kill may have committed before it was reported.
        EXPECT_TRUE(state == committed || state == committed + 1) << state << " after " << committed;
        // All keys must agree with k0; a single one from the state before would mean a save was
        // committed in part.
        for (int k = 0; k < KEYS; ++k) {
            EXPECT_EQ(PlayerPrefs::GetInt("k" + std::to_string(k)), state);
        }
        EXPECT_EQ(PlayerPrefs::GetString("text"),
                  std::string(static_cast<size_t>(state % 997) * 8, 'x') + std::to_string(state));
        EXPECT_EQ(PlayerPrefs::HasKey("even"), state % 2 == 0);
    }
}

TEST_F(PlayerPrefsFile, UnreadableFileIsMovedAsideAndSettingsStartEmpty) {
    // A real settings file with enough rows to span many pages, for the truncated case.
    for (int k = 0; k < 300; ++k) {
        // The values alone take 30,000 bytes, so cutting the file in half removes pages that the
        // rest still refers to.
        PlayerPrefs::SetString("key" + std::to_string(k), std::string(100, 'v'));
    }
    ASSERT_TRUE(PlayerPrefs::Save());
    // Closing folds the log into the main file, so the bytes read next are the complete store.
    PlayerPrefs::Close();
    const std::string good = ReadFile(File());

    struct Case {
        const char* name;
        // Runs with the store closed and no file in place, and leaves the bad file at the usual
        // path.
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"garbage",
         [&] {
             WriteFile(File(), "this is not a database at all, just some text\n");
         }},
        {"truncated",
         [&] {
             WriteFile(File(), good.substr(0, good.size() / 2));
         }},
        {"truncated header",
         [&] {
             // A SQLite header is 100 bytes long, so 60 bytes do not even hold that.
             WriteFile(File(), good.substr(0, 60));
         }},
        {"other schema",
         [&] {
             // A sound database, but without the store's table.
             Sql(File(),
                 "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
         }},
        {"unknown slot kind",
         [&] {
             // The file is good apart from this one row, yet the whole file is expected to be
             // moved aside rather than read without the row.
             WriteFile(File(), good);
             Sql(File(), "INSERT INTO prefs VALUES('odd', 9, 'x')");
         }},
        {"integer slot holding text",
         [&] {
             WriteFile(File(), good);
             Sql(File(), "INSERT INTO prefs VALUES('odd', 0, 'x')");
         }},
        {"integer slot holding 2^40",
         [&] {
             WriteFile(File(), good);
             // 2^40 is above the largest int, 2147483647; cut to 32 bits it would quietly read as
             // 0.
             Sql(File(), "INSERT INTO prefs VALUES('odd', 0, 1099511627776)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so that exactly one file moved aside can be expected
        // below.
        std::filesystem::remove(File());
        for (const auto& old : AsideFiles()) {
            std::filesystem::remove(old);
        }
        c.spoil();
        // Read before the store opens the file, to compare with the moved file byte for byte.
        const std::string spoiled = ReadFile(File());

        TestSupport::LogCapture log;
        PlayerPrefs::Open(File());
        // Stops the test here if the count is wrong, since the next lines index the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, Engine::LogType::Error);
        EXPECT_NE(log.Lines()[0].message.find("moved to"), std::string::npos) << log.Lines()[0].message;
        EXPECT_TRUE(PlayerPrefs::Keys().empty());

        auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), spoiled);

        // The new file works.
        PlayerPrefs::SetInt("fresh", 1);
        ASSERT_TRUE(PlayerPrefs::Save());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
        PlayerPrefs::Close();
    }
    // An empty file is a new settings file, not a bad one.
    std::filesystem::remove(File());
    // SQLite takes a file of no bytes as a new, empty database.
    WriteFile(File(), "");
    TestSupport::LogCapture log;
    PlayerPrefs::Open(File());
    EXPECT_TRUE(log.Lines().empty());
    PlayerPrefs::SetInt("x", 2);
    EXPECT_TRUE(PlayerPrefs::Save());
}

TEST_F(PlayerPrefsFile, JournalAndLogFilesMoveAsideWithTheFile) {
    PlayerPrefs::Close();
    // A rollback journal stands alone, while a write-ahead log comes with its shared-memory index,
    // so the two are tried as separate sets.
    const std::vector<std::vector<std::string>> sideSets = {{"-journal"}, {"-wal", "-shm"}};
    for (const auto& sides : sideSets) {
        SCOPED_TRACE(sides[0]);
        // Removes everything from the set before, including files moved aside, so one moved file
        // is the right count again.
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path())) {
            std::filesystem::remove(entry.path());
        }
        WriteFile(File(), "this is not a database at all, just some text\n");
        for (const std::string& side : sides) {
            WriteFile(m_Dir / ("settings.db" + side), "what was in flight" + side);
        }
        TestSupport::LogCapture log;
        PlayerPrefs::OpenResult opened = PlayerPrefs::Open(File());
        EXPECT_EQ(opened.status, PlayerPrefs::OpenStatus::MovedAside);
        auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(opened.aside, aside[0]);
        for (const std::string& side : sides) {
            std::filesystem::path moved = aside[0];
            // Appends to the file name without a separator. SQLite finds side files by the main
            // file's name plus a suffix, so they must follow its new name to stay with it.
            moved += side;
            // The shared-memory index is rebuilt from the log by whoever opens it; only its
            // place matters.
            if (side == "-shm") {
                EXPECT_TRUE(std::filesystem::exists(moved));
            } else {
                EXPECT_EQ(ReadFile(moved), "what was in flight" + side);
            }
        }
        PlayerPrefs::Close();
        // No copy under this name may be left at the old place once the move is done.
        EXPECT_FALSE(std::filesystem::exists(m_Dir / "settings.db-journal.kept"));
    }
}

TEST_F(PlayerPrefsFile, TwoUnreadableFilesInOneSecondAreBothKept) {
    PlayerPrefs::Close();
    // With the clock frozen, both moves happen in the same second, so a name built from the time
    // alone would be the same twice and one file could replace the other.
    Engine::WallClock::SetManual(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1});
    TestSupport::LogCapture log;
    for (const char* text : {"first bad file", "second bad file"}) {
        // The path is free again for the second text, because the first open moved its file away.
        WriteFile(File(), text);
        PlayerPrefs::Open(File());
        PlayerPrefs::Close();
    }
    std::vector<std::string> kept;
    for (const auto& file : AsideFiles()) {
        kept.push_back(ReadFile(file));
    }
    // Directory order is not fixed, so the contents are sorted before they are compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST_F(PlayerPrefsFile, InspectingLeavesABadFileAsItIsAndSaysWhy) {
    PlayerPrefs::Close();
    WriteFile(File(), "this is not a database at all, just some text\n");
    WriteFile(m_Dir / "settings.db-journal", "journal bytes");
    TestSupport::LogCapture log;
    // In Inspect mode the same bad content that a plain Open moves aside is only reported: the
    // file and its journal keep their names and bytes.
    PlayerPrefs::OpenResult opened = PlayerPrefs::Open(File(), PlayerPrefs::OpenMode::Inspect);
    EXPECT_EQ(opened.status, PlayerPrefs::OpenStatus::Unreadable);
    EXPECT_NE(opened.reason.find("not a database"), std::string::npos) << opened.reason;
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_EQ(ReadFile(File()), "this is not a database at all, just some text\n");
    EXPECT_EQ(ReadFile(m_Dir / "settings.db-journal"), "journal bytes");
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "settings.db-journal.kept"));

    // A folder in the file's place cannot be read by anyone.
    PlayerPrefs::Close();
    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    // Repair makes no difference here: a folder is reported as CannotRead, not as a bad file, and
    // stays where it is.
    for (auto mode : {PlayerPrefs::OpenMode::Inspect, PlayerPrefs::OpenMode::Repair}) {
        opened = PlayerPrefs::Open(File(), mode);
        EXPECT_EQ(opened.status, PlayerPrefs::OpenStatus::CannotRead);
        EXPECT_NE(opened.reason.find("folder"), std::string::npos) << opened.reason;
        EXPECT_TRUE(std::filesystem::is_directory(File()));
        // Setting a value is still allowed after a failed open, but Save has to report that
        // nothing was stored.
        PlayerPrefs::SetInt("x", 1);
        EXPECT_FALSE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }
}

// A setting set to what the store already holds costs no write; one still to be saved, or
// changed in kind, is written all the same.
TEST_F(PlayerPrefsFile, SettingTheHeldValueWritesNothingButLosesNoPendingChange) {
    PlayerPrefs::SetInt("held", 1);
    PlayerPrefs::SetInt("kind", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Closing folds in and removes the log, so the next save starts a new one.
    Reopen();
    PlayerPrefs::SetInt("held", 2); // forces the log into being, so that a write would show in it
    // The file already holds 1, but a 2 is pending; this set has to replace it, or the save would
    // store 2.
    PlayerPrefs::SetInt("held", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string log = ReadFile(m_Dir / "settings.db-wal");
    // Equal to the saved value with nothing pending, so the log must stay the same byte for byte.
    PlayerPrefs::SetInt("held", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(ReadFile(m_Dir / "settings.db-wal"), log) << "a save with nothing changed wrote to the file";

    PlayerPrefs::SetInt("pending", 3);
    // The repeat matches the value in memory, which is not in the file yet; it must not cancel the
    // pending write.
    PlayerPrefs::SetInt("pending", 3);
    // Equal in number to the stored integer 1 but of another kind, so it still has to be written.
    PlayerPrefs::SetFloat("kind", 1.0f);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("held"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("pending"), 3);
    EXPECT_EQ(PlayerPrefs::KindOf("kind"), PlayerPrefs::Kind::Float);
}

TEST_F(PlayerPrefsFile, SavesGoThroughTheLogAndTheLogIsFoldedInAtClose) {
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // A second connection asks for the journal mode while the store is open. Log mode is recorded
    // in the file itself, so any connection sees it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is gone after finalize, so it is compared first.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    // Has to close before the store does: SQLite folds in and deletes the log when the last
    // connection closes, and this one would keep it alive.
    sqlite3_close(db);

    PlayerPrefs::Close();
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "settings.db-wal"));
    // The file alone holds the save.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

namespace {

// A file locked by another writer at open reads as empty for now; once a save reaches it, what
// it holds and the run did not change reads back instead of defaults.
TEST_F(PlayerPrefsFile, AFileLockedAtOpenComesBackIntoMemoryOnTheNextSave) {
    PlayerPrefs::SetInt("kept", 7);
    PlayerPrefs::SetInt("changed", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();

    // Takes the lock after the store has closed and before it opens again, so the open below meets
    // a file it cannot read.
    LockedFile other(File());
    {
        TestSupport::LogCapture log;
        // A locked file is reported as CannotRead; it is not taken for a bad one.
        EXPECT_EQ(PlayerPrefs::Open(File()).status, PlayerPrefs::OpenStatus::CannotRead);
        EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    }
    // The lock has to go before the save, which needs to read and write the file.
    other.Release();

    PlayerPrefs::SetInt("changed", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Read without reopening, so the save itself must have brought the value into memory. The
    // changed key keeps the run's 2, not the file's 1.
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("changed"), 2);
    // Opening again shows that the save added to the file's contents instead of replacing them
    // with the nearly empty memory.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("changed"), 2);
}

// A DeleteAll made while the file could not be read clears what the file holds; the reload at
// the next save must not bring the old values back.
TEST_F(PlayerPrefsFile, ADeleteAllPendingAtALockedOpenStaysDeleted) {
    PlayerPrefs::SetInt("old", 7);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    LockedFile other(File());
    {
        TestSupport::LogCapture log;
        PlayerPrefs::Open(File());
    }
    other.Release();
    // Memory is empty at this point, so there are no keys to mark as deleted one by one; the
    // clearing itself has to be remembered until the save.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("new", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Checked in memory first, where a reload could bring "old" back, and then once more from the
    // file.
    EXPECT_EQ(PlayerPrefs::Keys(), std::vector<std::string>{"new"});
    Reopen();
    EXPECT_EQ(PlayerPrefs::Keys(), std::vector<std::string>{"new"});
}

} // namespace
