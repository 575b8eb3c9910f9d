#include "data/LocalPrefsModule.h"

#include "engine/PlayerPrefs.h"

namespace Tovik {

using Engine::PlayerPrefs;

void LocalPrefsModule::SetInt(std::string_view key, int value) {
    PlayerPrefs::SetInt(key, value);
}
void LocalPrefsModule::SetBool(std::string_view key, bool value) {
    PlayerPrefs::SetInt(key, value ? 1 : 0);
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

bool LocalPrefsModule::GetBool(std::string_view key, bool defaultValue) {
    int value = PlayerPrefs::GetInt(key, -1);
    return value == -1 ? defaultValue : value != 0;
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
void LocalPrefsModule::Load(std::function<void()>) {}
bool LocalPrefsModule::HasKey(std::string_view key) {
    return PlayerPrefs::HasKey(key);
}
void LocalPrefsModule::SetObjectJson(std::string_view key, std::string_view json) {
    PlayerPrefs::SetString(key, json);
}
std::string LocalPrefsModule::GetObjectJson(std::string_view key) {
    return PlayerPrefs::GetString(key, "");
}

} // namespace Tovik
