#pragma once
// Best scores: the local best of a board is an integer in the store under the board id itself.
// A better score on the leaderboard is taken over locally when read.
#include "services/account/IScoreService.h"

namespace Tovik {

class IDataService;
class ILeaderBoardService;

class ScoreModule final : public IScoreService {
public:
    // Both must outlive the module.
    ScoreModule(IDataService& data, ILeaderBoardService& leaderBoard)
        : dataService(data), leaderBoardService(leaderBoard) {}

    int GetBestHighScore(const std::string& leaderBoardID) override;
    int GetBestHighScore(const std::string& leaderBoardID, bool& isServerScore) override;
    int GetBestLowScore(const std::string& leaderBoardID) override;
    int GetBestLowScore(const std::string& leaderBoardID, bool& isServerScore) override;
    bool SetNewBestHighScore(int score, const std::string& leaderBoardID) override;
    bool SetNewBestLowScore(int score, const std::string& leaderBoardID) override;
    bool SubmitBestHighScore(const std::string& leaderBoardID, Callback callback) override;
    bool SubmitBestLowScore(const std::string& leaderBoardID, Callback callback) override;
    bool SubmitBestHighScore2(const std::string& boardId, const std::string& boardId2,
                              Callback callback) override;
    int GetLocalScore(const std::string& leaderBoardID) override;
    int GetServerScore(const std::string& leaderBoardID, int defaultValue) override;

    IDataService& dataService;
    ILeaderBoardService& leaderBoardService;

private:
    static void Invoke(const Callback& callback, bool result);
};

} // namespace Tovik
