/*
 * Keeps a player's best score per board in step between the local store and the leaderboard.
 * Reading a best may also write: a better server score is copied into the store first. Setting a
 * new best goes through that read but changes only the store; sending it to the leaderboard is a
 * separate submit call. High and low variants differ in which direction counts as better.
 */
#include "services/account/ScoreModule.h"

#include "data/IDataService.h"
#include "services/account/ILeaderBoardService.h"

namespace Tovik {

void ScoreModule::Invoke(const Callback& callback, bool result) {
    if (callback) {
        callback(result);
    }
}

int ScoreModule::GetLocalScore(const std::string& id) {
    // A board without a stored score reads as 0.
    return dataService.GetInt(id, 0);
}

int ScoreModule::GetServerScore(const std::string& id, int defaultValue) {
    return leaderBoardService.GetPlayerScore(id, defaultValue);
}

int ScoreModule::GetBestHighScore(const std::string& id) {
    bool isServer = false;
    return GetBestHighScore(id, isServer);
}

// With 10 stored and 30 on the server, 30 is stored, returned and flagged as the server's. On a
// tie nothing is written and the flag stays false.
int ScoreModule::GetBestHighScore(const std::string& id, bool& isServerScore) {
    int local = GetLocalScore(id);
    int server = GetServerScore(id, 0);
    isServerScore = false;
    if (local < server) {
        dataService.SetInt(id, server);
        isServerScore = true;
        return server;
    }
    return local;
}

int ScoreModule::GetBestLowScore(const std::string& id) {
    bool isServer = false;
    return GetBestLowScore(id, isServer);
}

int ScoreModule::GetBestLowScore(const std::string& id, bool& isServerScore) {
    int local = GetLocalScore(id);
    int server = GetServerScore(id, 0);
    isServerScore = false;
    // A server score of 0 is the default for no score, so it must not win as the lowest. With 50
    // stored and 40 on the server, 40 is taken over.
    if (server > 0 && server < local) {
        dataService.SetInt(id, server);
        isServerScore = true;
        return server;
    }
    return local;
}

bool ScoreModule::SetNewBestHighScore(int score, const std::string& id) {
    // The read may raise the stored best first: with 10 stored, 30 on the server and a score of
    // 20, the store ends at 30 and the result is false.
    if (GetBestHighScore(id) < score) {
        dataService.SetInt(id, score);
        return true;
    }
    return false;
}

bool ScoreModule::SetNewBestLowScore(int score, const std::string& id) {
    // Zero and negative scores are refused, because 0 marks a missing score on low-score boards.
    if (score <= 0) {
        return false;
    }
    int best = GetBestLowScore(id);
    if (best <= 0 || best > score) {
        dataService.SetInt(id, score);
        return true;
    }
    return false;
}

// The result tells whether a submit was started, not whether it succeeded; that comes through the
// callback. When there is nothing better to send, the callback gets false before the return.
bool ScoreModule::SubmitBestHighScore(const std::string& id, Callback callback) {
    int local = GetLocalScore(id);
    if (local > GetServerScore(id, 0)) {
        leaderBoardService.SubmitPlayerScore(id, local, std::move(callback));
        return true;
    }
    Invoke(callback, false);
    return false;
}

bool ScoreModule::SubmitBestHighScore2(const std::string& id1, const std::string& id2, Callback callback) {
    int local1 = GetLocalScore(id1);
    int local2 = GetLocalScore(id2);
    // One better score is enough to send both boards, in a single call with one callback.
    if (local1 > GetServerScore(id1, 0) || local2 > GetServerScore(id2, 0)) {
        leaderBoardService.SubmitPlayerScore(id1, local1, id2, local2, std::move(callback));
        return true;
    }
    Invoke(callback, false);
    return false;
}

bool ScoreModule::SubmitBestLowScore(const std::string& id, Callback callback) {
    int local = GetLocalScore(id);
    if (local <= 0) {
        Invoke(callback, false);
        return false;
    }
    int server = GetServerScore(id, 0);
    // A server value of 0 or less counts as no score yet, so a positive local score is sent.
    if (server <= 0 || server > local) {
        leaderBoardService.SubmitPlayerScore(id, local, std::move(callback));
        return true;
    }
    Invoke(callback, false);
    return false;
}

} // namespace Tovik
