#pragma once
// Best scores per leaderboard, kept locally and reconciled with the leaderboard's.
// "High" boards: higher is better. "Low" boards: lower but above zero is better. 0 or less: none.
#include <functional>
#include <string>

namespace Tovik {

class IScoreService {
public:
    using Callback = std::function<void(bool)>;

    virtual ~IScoreService() = default;

    virtual int GetBestHighScore(const std::string& leaderBoardID) = 0;
    virtual int GetBestHighScore(const std::string& leaderBoardID, bool& isServerScore) = 0;
    virtual int GetBestLowScore(const std::string& leaderBoardID) = 0;
    virtual int GetBestLowScore(const std::string& leaderBoardID, bool& isServerScore) = 0;
    virtual bool SetNewBestHighScore(int score, const std::string& leaderBoardID) = 0;
    virtual bool SetNewBestLowScore(int score, const std::string& leaderBoardID) = 0;
    virtual bool SubmitBestHighScore(const std::string& leaderBoardID, Callback callback) = 0;
    virtual bool SubmitBestLowScore(const std::string& leaderBoardID, Callback callback) = 0;
    virtual bool SubmitBestHighScore2(const std::string& boardId, const std::string& boardId2,
                                      Callback callback) = 0;
    virtual int GetLocalScore(const std::string& leaderBoardID) = 0;
    virtual int GetServerScore(const std::string& leaderBoardID, int defaultValue) = 0;
};

} // namespace Tovik
