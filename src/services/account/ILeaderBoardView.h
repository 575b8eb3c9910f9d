#pragma once
// What a leaderboard fills: implemented by a game's leaderboard screens (this game has none).
// Scores come in the board's order (best first) as user id and score; the other maps are
// looked up by user id.
#include "services/account/Score2.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tovik {

class ILeaderBoardView {
public:
    virtual ~ILeaderBoardView() = default;

    virtual void Show(const std::string& boardId, const std::vector<std::pair<std::string, int>>& scores,
                      const std::map<std::string, std::string>& names,
                      const std::map<std::string, std::string>& countries,
                      const std::map<std::string, bool>& vips) = 0;
    virtual void ShowRank(const std::string& boardId, const std::string& userId, int rank, int score,
                          const std::string& country) = 0;
};

// The same for a pair of boards shown together.
class ILeaderBoardView2 {
public:
    virtual ~ILeaderBoardView2() = default;

    virtual void Show(const std::string& boardId, const std::string& boardId2,
                      const std::vector<std::pair<std::string, Score2>>& scores,
                      const std::map<std::string, std::string>& names,
                      const std::map<std::string, std::string>& countries,
                      const std::map<std::string, bool>& vips) = 0;
    virtual void ShowRank2(const std::string& boardId, const std::string& boardId2, const std::string& userId,
                           int rank, int score1, int score2, const std::string& country) = 0;
};

} // namespace Tovik
