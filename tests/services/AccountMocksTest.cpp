#include "common/TestLog.h"
#include "services/account/LeaderBoardMock.h"
#include "services/account/LoginMock.h"
#include "services/account/PlatformNativeMock.h"
#include "services/account/TimeModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(TimeModule, SplitsSecondsAndWritesOnlyTheLeadingPartsThatMatter) {
    struct Case {
        int seconds;
        bool withSpace;
        const char* text;
        const char* min3;
    };
    // Leading zero parts are dropped down to the seconds, while the Min3 form keeps at least
    // hours, minutes and seconds. Once a larger part is present, the zeros below it stay, as with
    // three full days. 100 hours are 4 days and 4 hours, so hours never pass 23.
    const Case cases[] = {
        {5, false, "05", "00:00:05"},
        {61, false, "01:01", "00:01:01"},
        {3600 + 2 * 60 + 5, true, "01 : 02 : 05", "01 : 02 : 05"},
        {86400 + 3600 + 60 + 1, false, "01:01:01:01", "01:01:01:01"},
        {3 * 86400, false, "03:00:00:00", "03:00:00:00"},
        {0, false, "00", "00:00:00"},
        {100 * 3600, false, "04:04:00:00", "04:04:00:00"},
    };
    // One object serves all rows, so each new total must replace every part: the final zero may
    // not keep days from an earlier row.
    Tovik::TimeModule time;
    for (const auto& c : cases) {
        time.SetTotalSeconds(c.seconds);
        EXPECT_EQ(time.GetTimeString(c.withSpace), c.text) << c.seconds;
        EXPECT_EQ(time.GetTimeStringMin3(c.withSpace), c.min3) << c.seconds;
    }
    time.SetTotalSeconds(86400 + 7 * 3600 + 8 * 60 + 9);
    EXPECT_EQ(time.GetDays(), 1);
    EXPECT_EQ(time.GetHours(), 7);
    EXPECT_EQ(time.GetMinutes(), 8);
    EXPECT_EQ(time.GetSeconds(), 9);
}

TEST(LoginMock, AnswersAsALoggedInLocalUser) {
    Tovik::LoginMock login;
    std::vector<bool> answers;
    auto record = [&](bool ok) {
        answers.push_back(ok);
    };
    login.Login("name", record, false);
    login.IsHaveServerName(record);
    login.SubmitName("name", record);
    login.Login("name", nullptr, true); // a missing callback is skipped
    // The middle false comes from IsHaveServerName; logging in and submitting a name both succeed.
    // The call without a callback adds nothing.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(login.GetUserId(), "Cheater");
    EXPECT_EQ(login.GetUserName(), "Cheater");
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_TRUE(login.IsSubmitCountry());
    login.SubmitCountry("DE");
    EXPECT_EQ(login.GetCountry(), "");
}

TEST(LeaderBoardMock, KeepsTheLastSubmittedScoreAndCallsBackOnlyWhereItAnswers) {
    Tovik::LeaderBoardMock board;
    std::vector<bool> answers;
    auto record = [&](bool ok) {
        answers.push_back(ok);
    };
    EXPECT_EQ(board.GetPlayerScore("b", -1), -1);
    board.SubmitPlayerScore("b", 7, record);
    board.SubmitPlayerScore("b", 3, record); // no comparison: a lower score replaces a higher one
    EXPECT_EQ(board.GetPlayerScore("b", -1), 3);
    // Two boards are written by one call, but the callback comes once. That makes four answers
    // with the two earlier submissions and the connect.
    board.SubmitPlayerScore("x", 1, "y", 2, record);
    EXPECT_EQ(board.GetPlayerScore("x", 0), 1);
    EXPECT_EQ(board.GetPlayerScore("y", 0), 2);
    // The form with a table name does not find the 3 stored under plain b, so the default 9 comes
    // back.
    EXPECT_EQ(board.GetPlayerScore("table", "b", 9), 9);
    board.ConnectService(record);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true}));

    // Operations that would ask a server never answer.
    board.RequestPlayerScore("b", record);
    board.RequestPlayerScore("b", "c", record);
    board.RequestPlayerScoreEvent("t", "b", record);
    board.SubmitPlayerScore("t", "b", 5, record);
    EXPECT_EQ(answers.size(), 4u);
    // The submission of 5 through the table form had no effect on the plain score either.
    EXPECT_EQ(board.GetPlayerScore("b", 0), 3);
    EXPECT_EQ(board.GetLastResult(), "");
}

TEST(PlatformNativeMock, LogsEachRequestAndConfirmsDialogs) {
    TestSupport::LogCapture log;
    std::unique_ptr<Tovik::IPlatformNative> natives[] = {std::make_unique<Tovik::AndroidNativeMock>(),
                                                         std::make_unique<Tovik::IOSNativeMock>(),
                                                         std::make_unique<Tovik::EditorNativeMock>()};
    for (auto& native : natives) {
        log.Clear();
        // Optional, so that a callback that never ran differs from one that answered false.
        std::optional<bool> alert, confirm;
        native->SendMail("t", "m", "a@b");
        native->Share("t", "m");
        native->Share("t", "m", nullptr);
        native->ShowPreloader();
        native->HidePreloader();
        native->ShowAlert(
            "Title", "Body", [&](bool ok) { alert = ok; }, "OK");
        native->ShowConfirm(
            "Sure", "Really", [&](bool ok) { confirm = ok; }, "Yes", "No");
        native->ShowAlert("Title", "Body", nullptr, "OK");
        // Eight calls give eleven lines, because each dialog logs its name and then its title and
        // body. The last alert has no callback and is logged all the same.
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"SendMail", "Share", "Share image", "ShowPreloader",
                                            "HidePreloader", "ShowAlert", "Title : Body", "ShowConfirm",
                                            "Sure : Really", "ShowAlert", "Title : Body"}));
        EXPECT_EQ(alert, true);
        EXPECT_EQ(confirm, true);
    }
}

} // namespace
