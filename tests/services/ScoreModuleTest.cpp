/*
 * Checks how local best scores and leaderboard scores are compared, taken over and sent up, using
 * a store in memory and a mock board. On a high board the larger score wins, on a low board the
 * smaller one above 0, and an equal score counts as no improvement. Tests write to the store and
 * the board directly, call the module, then read both sides and the recorded callback answer.
 */
#include "services/account/ScoreModule.h"
#include "MemoryDataService.h"
#include "services/account/LeaderBoardMock.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class ScoreModuleTest : public ::testing::Test {
protected:
    ServiceTest::MemoryDataService m_Store;
    Tovik::LeaderBoardMock m_Board;
    // The module is built from the store and the board, so it has to be declared after them.
    Tovik::ScoreModule m_Score{m_Store, m_Board};
    // Empty means that the callback has not run, which a plain bool could not tell from an answer
    // of false.
    std::optional<bool> m_Answer;
    Tovik::IScoreService::Callback Record() {
        return [this](bool ok) {
            m_Answer = ok;
        };
    }
};

TEST_F(ScoreModuleTest, ABetterLeaderboardScoreIsTakenOverLocally) {
    m_Store.SetInt("high", 10);
    m_Board.data["high"] = 12;
    bool isServer = false;
    EXPECT_EQ(m_Score.GetBestHighScore("high", isServer), 12);
    EXPECT_TRUE(isServer);
    EXPECT_EQ(m_Score.GetLocalScore("high"), 12);
    // The call before stored 12 locally, so both sides are now equal and the score no longer comes
    // from the server.
    EXPECT_EQ(m_Score.GetBestHighScore("high", isServer), 12);
    EXPECT_FALSE(isServer);

    // Low boards: the leaderboard wins only with a score above 0 below the local one.
    m_Store.SetInt("low", 30);
    m_Board.data["low"] = 20;
    EXPECT_EQ(m_Score.GetBestLowScore("low", isServer), 20);
    EXPECT_TRUE(isServer);
    // On a low board 0 stands for no score. Taken as a number it would beat 20.
    m_Board.data["low"] = 0;
    EXPECT_EQ(m_Score.GetBestLowScore("low", isServer), 20);
    EXPECT_FALSE(isServer);
}

TEST_F(ScoreModuleTest, NewBestScores) {
    struct Case {
        int stored; // 0: none
        int score;
        bool isHigh;
        bool improved;
        int storedAfter;
    };
    const Case cases[] = {
        {0, 5, true, true, 5},   {7, 5, true, false, 7},   {7, 7, true, false, 7}, {7, 9, true, true, 9},
        {0, 0, false, false, 0}, {0, -3, false, false, 0}, {0, 5, false, true, 5}, {4, 5, false, false, 4},
        {6, 5, false, true, 5},  {5, 5, false, false, 5},
    };
    for (const auto& c : cases) {
        ServiceTest::MemoryDataService store;
        Tovik::ScoreModule score(store, m_Board);
        if (c.stored != 0) {
            store.SetInt("b", c.stored);
        }
        bool improved =
            c.isHigh ? score.SetNewBestHighScore(c.score, "b") : score.SetNewBestLowScore(c.score, "b");
        EXPECT_EQ(improved, c.improved) << c.stored << " " << c.score << " " << c.isHigh;
        EXPECT_EQ(store.GetInt("b", 0), c.storedAfter) << c.stored << " " << c.score << " " << c.isHigh;
        // A refused score must not leave a key behind: after {0, -3} on a low board the store is
        // still empty.
        EXPECT_EQ(store.HasKey("b"), c.stored != 0 || c.improved);
    }
}

TEST_F(ScoreModuleTest, SubmitsOnlyALocalScoreThatBeatsTheLeaderboard) {
    m_Store.SetInt("high", 8);
    m_Board.data["high"] = 8;
    EXPECT_FALSE(m_Score.SubmitBestHighScore("high", Record()));
    EXPECT_EQ(m_Answer, false);
    m_Store.SetInt("high", 9);
    EXPECT_TRUE(m_Score.SubmitBestHighScore("high", Record()));
    EXPECT_EQ(m_Answer, true);
    EXPECT_EQ(m_Board.data["high"], 9);

    m_Answer.reset();
    EXPECT_FALSE(m_Score.SubmitBestLowScore("low", Record())); // no local score
    EXPECT_EQ(m_Answer, false);
    m_Store.SetInt("low", 12);
    EXPECT_TRUE(m_Score.SubmitBestLowScore("low", Record())); // nothing on the board yet
    EXPECT_EQ(m_Board.data["low"], 12);
    m_Store.SetInt("low", 15);
    // 15 is worse than the 12 on a low board, so nothing is sent; a null callback is accepted.
    EXPECT_FALSE(m_Score.SubmitBestLowScore("low", nullptr));
    EXPECT_EQ(m_Board.data["low"], 12);

    // Two boards go up together when either one improved.
    m_Store.SetInt("a", 1);
    m_Store.SetInt("b", 50);
    m_Board.data["a"] = 5;
    m_Board.data["b"] = 40;
    m_Answer.reset();
    // Only "b" improved (50 against 40), yet both go up, so "a" drops from 5 to 1 on the board.
    // The second call finds equal scores and sends nothing.
    EXPECT_TRUE(m_Score.SubmitBestHighScore2("a", "b", Record()));
    EXPECT_EQ(m_Answer, true);
    EXPECT_EQ(m_Board.data["a"], 1);
    EXPECT_EQ(m_Board.data["b"], 50);
    EXPECT_FALSE(m_Score.SubmitBestHighScore2("a", "b", Record()));
    EXPECT_EQ(m_Answer, false);
}

} // namespace
