/*
 * Passes each call straight to the engine's PlayerPrefs under the caller's own key, with no
 * conversion and no state here.
 */
#include "data/LocalPrefsModule.h"

#include "engine/store/PlayerPrefs.h"

namespace Tovik {

using Engine::PlayerPrefs;

void LocalPrefsModule::SetInt(std::string_view key, int value) {
    PlayerPrefs::SetInt(key, value);
}
void LocalPrefsModule::SetFloat(std::string_view key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
void LocalPrefsModule::SetString(std::string_view key, std::string_view value) {
    PlayerPrefs::SetString(key, value);
}
int LocalPrefsModule::GetInt(std::string_view key, int defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}

float LocalPrefsModule::GetFloat(std::string_view key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}

std::string LocalPrefsModule::GetString(std::string_view key, std::string_view defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}

void LocalPrefsModule::Save() {
    PlayerPrefs::Save();
}
bool LocalPrefsModule::HasKey(std::string_view key) {
    return PlayerPrefs::HasKey(key);
}
// Object text goes in as an ordinary string, so SetObjectJson and SetString on one key overwrite
// each other.
void LocalPrefsModule::SetObjectJson(std::string_view key, std::string_view json) {
    PlayerPrefs::SetString(key, json);
}
// Empty text stands for nothing stored; a key that holds an empty string gives the same answer.
std::string LocalPrefsModule::GetObjectJson(std::string_view key) {
    return PlayerPrefs::GetString(key, "");
}

} // namespace Tovik
