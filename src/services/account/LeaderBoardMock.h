/*
 * Lets score code run without a leaderboard server. A score submitted by board id can be read back
 * at once through GetPlayerScore with the same id. The overloads with a table name are not
 * connected to that map, so nothing sent through them can be read back.
 */
#pragma once
// Stand-alone leaderboard: submitted scores are kept in memory for the run, last one wins.
// Everything that would show a board or ask a server does nothing and calls nothing back.
#include "services/account/ILeaderBoardService.h"

#include <map>

namespace Tovik {

class LeaderBoardMock final : public ILeaderBoardService {
public:
    void ConnectService(Callback callback) override;
    int GetPlayerScore(const std::string& leaderBoardID, int defaultValue) override;
    // Not part of the interface, so reachable only through this class; it ignores both names and
    // returns defaultValue.
    int GetPlayerScore(const std::string& tableScoreName, const std::string& leaderBoardID, int defaultValue);
    // The callback is dropped, not called with false, so code that waits for it before going on
    // will stay waiting.
    void RequestPlayerScore(const std::string&, Callback) override {}
    void RequestPlayerScore(const std::string&, const std::string&, Callback) override {}
    void RequestPlayerScoreEvent(const std::string&, const std::string&, Callback) override {}
    void SubmitPlayerScore(const std::string& leaderBoardID, int value, Callback callback) override;
    // Unlike the two submits that store, this one drops both the score and the callback.
    void SubmitPlayerScore(const std::string&, const std::string&, int, Callback) override {}
    void SubmitPlayerScore(const std::string& boardId1, int value1, const std::string& boardId2, int value2,
                           Callback callback) override;
    void ShowLeaderBoard() override {}
    void ShowLeaderBoard(const std::string&, ILeaderBoardView&) override {}
    void ShowLeaderBoard(const std::string&, ILeaderBoardView&, const std::string&) override {}
    void ShowLeaderBoard(const std::string&, const std::string&, ILeaderBoardView2&) override {}
    std::string GetLastResult() const override { return {}; }
    void ShowLeaderBoardCache(const std::string&, const std::string&, const std::string&, const std::string&,
                              ILeaderBoardView2&) override {}
    void ShowLeaderBoardCache(const std::string&, const std::string&, const std::string&,
                              ILeaderBoardView&) override {}
    void SetIsCache(bool) override {}

    // Board id to the last submitted score. A lower score replaces a higher one, so the comparison
    // of bests belongs to the caller.
    std::map<std::string, int> data;
};

} // namespace Tovik
