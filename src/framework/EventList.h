/*
 * Gives events fixed names as compile-time text, grouped by namespace. EventController passes a
 * name to the listeners without checking it, so using a constant lets the compiler catch a
 * misspelling that a typed literal would hide. The views point at string literals, which last for
 * the whole program, so a view of one can be kept without a copy.
 */
#pragma once
// Event names. Each text is the group name, a dot and the constant's name.
#include <string_view>

namespace Tovik::EventList {

// These two stand outside the groups and carry no prefix.
inline constexpr std::string_view NONE = "NONE";
inline constexpr std::string_view SAVE_DATA = "SAVE_DATA";

namespace GamePlay {
// The prefix keeps texts apart when two groups use the same constant name; a renamed constant
// needs its text changed with it.
inline constexpr std::string_view APPLY_AB_TEST = "GamePlay.APPLY_AB_TEST";
inline constexpr std::string_view SPAWN_ALLY = "GamePlay.SPAWN_ALLY";
inline constexpr std::string_view SPAWN_ENEMY = "GamePlay.SPAWN_ENEMY";
inline constexpr std::string_view NEW_GAME = "GamePlay.NEW_GAME";
inline constexpr std::string_view LEVEL_WIN = "GamePlay.LEVEL_WIN";
inline constexpr std::string_view LEVEL_LOSE = "GamePlay.LEVEL_LOSE";
inline constexpr std::string_view LEVEL_SKIP = "GamePlay.LEVEL_SKIP";
inline constexpr std::string_view END_LEVEL_ADS = "GamePlay.END_LEVEL_ADS";
} // namespace GamePlay

namespace Service {
// Being inline, each constant is one object shared by all sources that include this header.
inline constexpr std::string_view LOAD_SCENE = "Service.LOAD_SCENE";
inline constexpr std::string_view INIT_DONE = "Service.INIT_DONE";
inline constexpr std::string_view LOGIN_DONE = "Service.LOGIN_DONE";
inline constexpr std::string_view FIREBASE_LOADED = "Service.FIREBASE_LOADED";
inline constexpr std::string_view FACEBOOK_LOADED = "Service.FACEBOOK_LOADED";
inline constexpr std::string_view INIT_AD_DONE = "Service.INIT_AD_DONE";
inline constexpr std::string_view COUNT_ONE_SEC = "Service.COUNT_ONE_SEC";
inline constexpr std::string_view REMOTE_CONFIG_LOADED = "Service.REMOTE_CONFIG_LOADED";
inline constexpr std::string_view UPDATE_TIME_SERVER = "Service.UPDATE_TIME_SERVER";
inline constexpr std::string_view SHOW_INTER_DONE = "Service.SHOW_INTER_DONE";
inline constexpr std::string_view SHOW_REWARD = "Service.SHOW_REWARD";
} // namespace Service

namespace Leaderboard {
inline constexpr std::string_view SHOW_LEADERBOARD = "Leaderboard.SHOW_LEADERBOARD";
inline constexpr std::string_view LOAD_DATA_FROM_SERVER = "Leaderboard.LOAD_DATA_FROM_SERVER";
inline constexpr std::string_view PUSH_PLAYER_DATA = "Leaderboard.PUSH_PLAYER_DATA";
} // namespace Leaderboard

} // namespace Tovik::EventList
