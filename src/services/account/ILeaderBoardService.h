/*
 * Describes leaderboard access by board id, with two ways of getting an answer. GetPlayerScore and
 * GetLastResult return at once, while connecting, requesting and submitting report success through
 * a bool callback. The show methods return nothing and take the view to fill by reference, one
 * view type for single boards and another for pairs.
 */
#pragma once
// Leaderboards: connect, read and submit a player's scores, show boards in a view.
#include "services/account/ILeaderBoardView.h"

#include <functional>
#include <string>

namespace Tovik {

class ILeaderBoardService {
public:
    using Callback = std::function<void(bool)>;

    virtual ~ILeaderBoardService() = default;

    virtual void ConnectService(Callback callback) = 0;
    // Has no way to report failure: defaultValue is what the caller gets when there is no score,
    // so choose one that cannot be mistaken for a real score.
    virtual int GetPlayerScore(const std::string& leaderBoardID, int defaultValue) = 0;
    virtual void RequestPlayerScore(const std::string& boardId, Callback callback) = 0;
    virtual void RequestPlayerScore(const std::string& boardId1, const std::string& boardId2,
                                    Callback callback) = 0;
    virtual void RequestPlayerScoreEvent(const std::string& tableScoreName, const std::string& boardId,
                                         Callback callback) = 0;
    virtual void SubmitPlayerScore(const std::string& leaderBoardID, int value, Callback callback) = 0;
    // The overloads are told apart by where the int stands: after one string it is a plain board
    // submit, after two it is a submit with a table name.
    virtual void SubmitPlayerScore(const std::string& tableScoreName, const std::string& leaderBoardID,
                                   int value, Callback callback) = 0;
    virtual void SubmitPlayerScore(const std::string& boardId1, int value1, const std::string& boardId2,
                                   int value2, Callback callback) = 0;
    virtual void ShowLeaderBoard() = 0;
    virtual void ShowLeaderBoard(const std::string& boardId, ILeaderBoardView& view) = 0;
    virtual void ShowLeaderBoard(const std::string& boardId, ILeaderBoardView& view,
                                 const std::string& tableScoreName) = 0;
    virtual void ShowLeaderBoard(const std::string& boardId1, const std::string& boardId2,
                                 ILeaderBoardView2& view) = 0;
    virtual std::string GetLastResult() const = 0;
    // The four strings share one type, so the compiler will not notice swapped board ids and cache
    // names; keep their order.
    virtual void ShowLeaderBoardCache(const std::string& boardId1, const std::string& boardId2,
                                      const std::string& cacheTop, const std::string& cacheRank,
                                      ILeaderBoardView2& view) = 0;
    virtual void ShowLeaderBoardCache(const std::string& boardId, const std::string& cacheTop,
                                      const std::string& cacheRank, ILeaderBoardView& view) = 0;
    virtual void SetIsCache(bool isCache) = 0;
};

} // namespace Tovik
