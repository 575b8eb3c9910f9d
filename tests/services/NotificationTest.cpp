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

#include <boost/json.hpp>

using namespace _TovikModules;

namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Modules", "components": [{"type": "ModuleController"}],
   "children": [{"name": "CheatCode", "active": false, "components": [{"type": "CheatCode"}]},
                {"name": "Notifications", "components": [{"type": "NotificationBehaviour"}]}]},
  {"name": "EventController", "components": [{"type": "EventController"}],
   "children": [{"name": "Notify", "components": [{"type": "NotificationController"}]}]}
]})";

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousRoot = Engine::Assets::Root();
        std::filesystem::create_directories(m_Assets / "resources");
        Engine::Assets::SetRoot(m_Assets.Path());
        Engine::WallClock::SetManual(std::chrono::sys_days{std::chrono::year{2026} / 12 / 1});
    }
    void TearDown() override {
        Engine::Assets::SetRoot(m_PreviousRoot);
        Engine::WallClock::UseSystem();
    }
    void WriteTable(const std::string& json) {
        TestSupport::WriteFile(m_Assets / "resources/NotificationData.json", json);
    }
    boost::json::array Pending() const {
        auto text = TestSupport::ReadFile(host.DataDir() / "notifications.json");
        return boost::json::parse(text).at("pending").as_array();
    }

    TestSupport::TempDir m_Assets;
    std::filesystem::path m_PreviousRoot;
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

    auto pending = Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].at("message").as_string(), "Your video waits");
    EXPECT_EQ(pending[0].at("delaySeconds").to_number<double>(), 5400.0);
    EXPECT_EQ(pending[0].at("fireAtUtc").as_string(), "2026-12-01T01:30:00Z");
    EXPECT_EQ(pending[1].at("message").as_string(), "Come back!");
    EXPECT_EQ(pending[1].at("delaySeconds").to_number<double>(), 2 * 86400.0);
    EXPECT_EQ(host.CountLog("Notification: CancelAllNotification"), 2);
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
    entry->inputParams[0]->value = "ten";
    entry->action(*entry);
    auto notifier = Tovik::ModuleController::notificationBehaviour()->Notification();
    EXPECT_EQ(notifier->CheatCodeShowNotificationTime(), 0);
    entry->inputParams[0]->value = "10";
    entry->action(*entry);
    EXPECT_EQ(notifier->CheatCodeShowNotificationTime(), 10);

    host.Quit();
    host.Step();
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
    const std::pair<int, int> cases[] = {{3, 0}, {4, 1}, {9, 2}};
    for (auto [level, asked] : cases) {
        player->level = level;
        Tovik::EventController::RaiseEvent(Tovik::EventList::GamePlay::LEVEL_WIN);
        EXPECT_EQ(host.CountLog("Notification: RequestAuthorization"), asked) << "level " << level;
    }
    host.Pause();
    host.Step();
    EXPECT_FALSE(host.HasLog("Notification: CancelAllNotification"));
    EXPECT_FALSE(std::filesystem::exists(host.DataDir() / "notifications.json"));
}

} // namespace
