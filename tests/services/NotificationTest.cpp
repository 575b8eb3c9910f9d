/*
 * Checks how reminders from a JSON table become the pending set in notifications.json when the
 * application pauses or quits. A test writes the table, loads the scene, steps the host, then
 * pauses or quits and steps again before it reads the file and the log. The clock is set by hand,
 * so delays and firing times can be compared exactly. The smaller fixture holds the assets and the
 * clock for tests that make their own hosts, and the larger one adds a ready host.
 */
#include "common/FrameworkHost.h"
#include "common/TempDir.h"
#include "data/PlayerSecret.h"
#include "debug/CheatCode.h"
#include "engine/store/BuildSettings.h"
#include "engine/time/WallClock.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "services/notifications/DesktopNotification.h"
#include "services/notifications/NotificationBehaviour.h"
#include "services/notifications/NotificationController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/inotify.h>
#include <unistd.h>

#include <boost/json.hpp>

using namespace _TovikModules;

namespace {

// The CheatCode object is inactive on purpose: a test below needs the menu to be found all the
// same.
constexpr const char* kScene = R"({"objects": [
  {"name": "Modules", "components": [{"type": "ModuleController"}],
   "children": [{"name": "CheatCode", "active": false, "components": [{"type": "CheatCode"}]},
                {"name": "Notifications", "components": [{"type": "NotificationBehaviour"}]}]},
  {"name": "EventController", "components": [{"type": "EventController"}],
   "children": [{"name": "Notify", "components": [{"type": "NotificationController"}]}]}
]})";

// A table with the shipped resource's shape and `count` entries.
std::string TableOf(size_t count) {
    // Messages are numbered from 0, so the last entry of a table of 500 is "reminder 499". That
    // lets a test tell which end of the table was cut.
    std::string entries;
    for (size_t i = 0; i < count; ++i) {
        entries += (i ? "," : "") + std::string(R"({"message": "reminder )") + std::to_string(i) +
                   R"(", "time": 1, "timeType": "Hour"})";
    }
    return R"({"listMgs": ["Come back!"], "listInfo": [)" + entries + "]}";
}

// Counts the times a file is put in place in a folder (each atomic replacement is one rename onto it).
class ReplacementCounter {
public:
    // IN_NONBLOCK makes a read on an empty queue fail at once. With a blocking descriptor, Count
    // would wait there for an event that may not come.
    ReplacementCounter(const std::filesystem::path& folder, std::string name)
        : m_Fd(inotify_init1(IN_NONBLOCK)), m_Name(std::move(name)) {
        // Creations are watched too: the kernel folds a repeat of the last queued event into it,
        // and the temporary file's creation keeps two renames apart.
        inotify_add_watch(m_Fd, folder.c_str(), IN_MOVED_TO | IN_CREATE);
    }
    ~ReplacementCounter() { close(m_Fd); }
    // Drains what is queued and adds it to a running total, so a second call returns the earlier
    // renames plus the new ones.
    int Count() {
        // The buffer is read as inotify_event records, so it needs their alignment, and it is
        // large enough for many events in one read.
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n = 0;
        while ((n = read(m_Fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The length is tested before the name because an event without a name has len 0
                // and nothing after its header to compare. The creation events watched above fail
                // the mask test and add 0.
                m_Count += (event->mask & IN_MOVED_TO) != 0 && event->len > 0 && m_Name == event->name;
                // Records vary in size: len covers the name with its padding, so header plus len
                // is where the next record starts.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_Count;
    }

private:
    int m_Fd;
    std::string m_Name;
    int m_Count = 0;
};

// The table resource and the clock; NotificationTest adds one host a test. The root and the
// clock live in the current context: a host made later takes them with UseFiles().
class NotificationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The old root has to be read before UseFiles replaces it, or TearDown would have nothing
        // to restore.
        m_PreviousRoot = Engine::Assets::Root();
        std::filesystem::create_directories(m_Assets / "resources");
        UseFiles();
    }
    void UseFiles() {
        Engine::Assets::SetRoot(m_Assets.Path());
        // Midnight UTC on 1 December 2026 is the base of the firing times: a delay of 1.5 hours
        // gives 01:30:00Z.
        Engine::WallClock::SetManual(std::chrono::sys_days{std::chrono::year{2026} / 12 / 1});
    }
    void TearDown() override {
        Engine::Assets::SetRoot(m_PreviousRoot);
        Engine::WallClock::UseSystem();
    }
    void WriteTable(const std::string& json) {
        TestSupport::WriteFile(m_Assets / "resources/NotificationData.json", json);
    }
    static boost::json::array PendingIn(const std::filesystem::path& dataDir) {
        auto text = TestSupport::ReadFile(dataDir / "notifications.json");
        // The parsed document is a temporary, so the array is handed out by value. A file without
        // "pending" makes at() throw, which fails the test.
        return boost::json::parse(text).at("pending").as_array();
    }

    TestSupport::TempDir m_Assets;
    std::filesystem::path m_PreviousRoot;
};

class NotificationTest : public NotificationFiles {
protected:
    boost::json::array Pending() const { return PendingIn(host.DataDir()); }

    // As a member the host is built before SetUp runs, so the root and the clock are set in the
    // context that this host uses.
    TestSupport::FrameworkHost host;
};

TEST_F(NotificationTest, EachMoveToTheBackgroundReplacesThePendingSetAsAWhole) {
    WriteTable(R"({"listMgs": ["Come back!"], "listInfo": [
        {"message": "Your video waits", "time": 1.5, "timeType": "Hour"},
        {"message": "", "time": 2, "timeType": "Day"},
        {"message": "too late", "time": 31, "timeType": "Day"},
        {"message": "negative", "time": -1, "timeType": "Second"}]})");
    host.LoadSceneString(kScene);
    host.Step();
    host.Pause();
    host.Step();
    host.Resume();
    host.Step();
    host.Pause();
    host.Step();

    // Two pauses have each scheduled the two usable entries, yet the file holds 2 and not 4,
    // because the second set replaced the first.
    auto pending = Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].at("message").as_string(), "Your video waits");
    // 1.5 hours are 1.5 * 3600 = 5400 seconds.
    EXPECT_EQ(pending[0].at("delaySeconds").to_number<double>(), 5400.0);
    EXPECT_EQ(pending[0].at("fireAtUtc").as_string(), "2026-12-01T01:30:00Z");
    // The empty message is filled from listMgs. That list has one text, so the random draw has one
    // possible result.
    EXPECT_EQ(pending[1].at("message").as_string(), "Come back!");
    EXPECT_EQ(pending[1].at("delaySeconds").to_number<double>(), 2 * 86400.0);
    EXPECT_EQ(host.CountLog("Notification: CancelAllNotification"), 2);
    // Entries are numbered from 0, so this is the one of 31 days. Each of the two pauses reads the
    // table again and logs the skip again, hence 2.
    EXPECT_EQ(host.CountLog("Notification: entry 2 skipped: its delay is not between 0 and 30 days"), 2);
    EXPECT_EQ(host.CountLog("Notification: entry 3 skipped: its delay is not between 0 and 30 days"), 2);
}

TEST_F(NotificationTest, TheDebugEntryAddsATestNotificationAndAnEmptyPoolSkipsOnlyItsEntry) {
    WriteTable(R"({"listMgs": [], "listInfo": [
        {"message": "", "time": 10, "timeType": "Second"},
        {"message": "fixed", "time": 10, "timeType": "Second"}]})");
    host.LoadSceneString(kScene);
    host.Step();
    auto* menu = Tovik::ModuleController::cheatCode();
    ASSERT_NE(menu, nullptr); // found although its object is switched off
    auto entry = menu->GetCheatCodeParam("Send Test Notification");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->inputParams[0]->label, "Second");
    EXPECT_EQ(entry->inputParams[0]->value, "10");
    // Text that is not a number must leave the test time at 0; the same entry with "10" then sets
    // it.
    entry->inputParams[0]->value = "ten";
    entry->action(*entry);
    auto notifier = Tovik::ModuleController::notificationBehaviour()->Notification();
    EXPECT_EQ(notifier->CheatCodeShowNotificationTime(), 0);
    entry->inputParams[0]->value = "10";
    entry->action(*entry);
    EXPECT_EQ(notifier->CheatCodeShowNotificationTime(), 10);

    host.Quit();
    host.Step();
    // Of three candidates one is left. Entry 0 and the test notification both need a random
    // message, and listMgs is empty, while "fixed" brings its own text.
    auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].at("message").as_string(), "fixed");
    EXPECT_TRUE(host.HasLog("Notification: entry 0 skipped: no message and no random message to draw"));
    EXPECT_TRUE(host.HasLog("Notification: test notification skipped: no random message in the table"));
}

TEST_F(NotificationTest, PermissionIsAskedAtEveryWinPastLevelThreeAndAMissingTableDoesNothing) {
    host.LoadSceneString(kScene);
    host.Step();
    auto player = Tovik::Pool::Get<Tovik::PlayerSecret>();
    // The second number is the running total of log lines, not the count for that win: level 3
    // asks nothing, level 4 makes it 1 and level 9 makes it 2.
    const std::pair<int, int> cases[] = {{3, 0}, {4, 1}, {9, 2}};
    for (auto [level, asked] : cases) {
        player->level = level;
        Tovik::EventController::RaiseEvent(Tovik::EventList::GamePlay::LEVEL_WIN);
        EXPECT_EQ(host.CountLog("Notification: RequestAuthorization"), asked) << "level " << level;
    }
    host.Pause();
    host.Step();
    // No table was written in this test, so the pause must stop before the cancel. Otherwise
    // reminders already scheduled would be dropped with nothing to replace them.
    EXPECT_FALSE(host.HasLog("Notification: CancelAllNotification"));
    EXPECT_FALSE(std::filesystem::exists(host.DataDir() / "notifications.json"));
}

// Each reschedule replaces the file once, whatever the size of the table, and the table is cut
// at 500 with one warning.
TEST_F(NotificationFiles, AReschedulePutsTheFileInPlaceOnceAndKeepsTheFirstFiveHundred) {
    struct Case {
        size_t entries;
        size_t kept;
        int warnings;
    };
    // The cases sit on both sides of the limit: 500 fits exactly, 501 loses one entry and 1000
    // loses half, still with a single warning.
    const Case cases[] = {{500, 500, 0}, {501, 500, 1}, {1000, 500, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        WriteTable(TableOf(c.entries));
        TestSupport::FrameworkHost host;
        // This host was made after SetUp, so it needs the assets root and the manual clock set
        // again.
        UseFiles();
        host.LoadSceneString(kScene);
        host.Step();
        // Watching begins after the first step, so a file put in place during start-up is not
        // counted as part of the reschedule.
        ReplacementCounter replaced(host.DataDir(), "notifications.json");
        host.Quit();
        host.Step();

        EXPECT_EQ(replaced.Count(), 1);
        const auto pending = PendingIn(host.DataDir());
        ASSERT_EQ(pending.size(), c.kept);
        // The last message kept is "reminder 499", which shows that the entries kept come from the
        // front of the table.
        EXPECT_EQ(pending.back().at("message").as_string(), "reminder " + std::to_string(c.kept - 1));
        const std::string warning = "Notification: " + std::to_string(c.entries - c.kept) +
                                    " reminders left out: at most 500 are scheduled, the first in the table";
        EXPECT_EQ(host.CountLog(warning), c.warnings);
        int leftOutLines = 0;
        // Searching for the bare words also catches a warning with another number, which the exact
        // text above would miss.
        for (const auto& line : host.Messages()) {
            leftOutLines += line.find("left out") != std::string::npos;
        }
        EXPECT_EQ(leftOutLines, c.warnings);
        const auto history = TestSupport::ReadFile(host.DataDir() / "notifications_history.jsonl");
        EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), static_cast<long>(c.kept + 1))
            << "a cancel and a line a reminder kept";
    }
}

} // namespace
