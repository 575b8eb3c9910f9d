/*
 * Answers score reads and submits from an in-memory map, and calls back with success before the
 * call returns.
 */
#include "services/account/LeaderBoardMock.h"

namespace Tovik {

void LeaderBoardMock::ConnectService(Callback callback) {
    if (callback) {
        callback(true);
    }
}

int LeaderBoardMock::GetPlayerScore(const std::string& leaderBoardID, int defaultValue) {
    // Looked up with find rather than the index operator, which would insert a 0 for an unknown
    // board and hide defaultValue on the next read.
    auto it = data.find(leaderBoardID);
    return it == data.end() ? defaultValue : it->second;
}

int LeaderBoardMock::GetPlayerScore(const std::string&, const std::string&, int defaultValue) {
    return defaultValue;
}

void LeaderBoardMock::SubmitPlayerScore(const std::string& leaderBoardID, int value, Callback callback) {
    data[leaderBoardID] = value;
    if (callback) {
        callback(true);
    }
}

void LeaderBoardMock::SubmitPlayerScore(const std::string& boardId1, int value1, const std::string& boardId2,
                                        int value2, Callback callback) {
    // The inner submits get no callback, so the caller's runs once, after both scores are stored.
    SubmitPlayerScore(boardId1, value1, nullptr);
    SubmitPlayerScore(boardId2, value2, nullptr);
    if (callback) {
        callback(true);
    }
}

} // namespace Tovik
