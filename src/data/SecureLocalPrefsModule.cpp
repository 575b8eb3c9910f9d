#include "data/SecureLocalPrefsModule.h"

#include "data/SecurityLocalPrefs.h"

namespace Tovik {

void SecureLocalPrefsModule::SetInt(std::string_view key, int value) {
    SecurityLocalPrefs::SetInt(key, value);
}
void SecureLocalPrefsModule::SetBool(std::string_view key, bool value) {
    SecurityLocalPrefs::SetSecurityValue(key, value ? "1" : "0");
}
void SecureLocalPrefsModule::SetFloat(std::string_view key, float value) {
    SecurityLocalPrefs::SetFloat(key, value);
}
void SecureLocalPrefsModule::SetString(std::string_view key, std::string_view value) {
    SecurityLocalPrefs::SetSecurityValue(key, value);
}

int SecureLocalPrefsModule::GetInt(std::string_view key, int defaultValue) {
    return SecurityLocalPrefs::GetInt(key, defaultValue);
}

bool SecureLocalPrefsModule::GetBool(std::string_view key, bool defaultValue) {
    int value = SecurityLocalPrefs::GetInt(key, -1);
    return value == -1 ? defaultValue : value != 0;
}

float SecureLocalPrefsModule::GetFloat(std::string_view key, float defaultValue) {
    return SecurityLocalPrefs::GetFloat(key, defaultValue);
}

std::string SecureLocalPrefsModule::GetString(std::string_view key, std::string_view defaultValue) {
    return SecurityLocalPrefs::GetString(key, defaultValue);
}

void SecureLocalPrefsModule::Save() {
    SecurityLocalPrefs::Save();
}
void SecureLocalPrefsModule::Load(std::function<void()>) {}
bool SecureLocalPrefsModule::HasKey(std::string_view key) {
    return SecurityLocalPrefs::HasKey(key);
}
void SecureLocalPrefsModule::SetObjectJson(std::string_view key, std::string_view json) {
    SecurityLocalPrefs::SetSecurityValue(key, json);
}
std::string SecureLocalPrefsModule::GetObjectJson(std::string_view key) {
    return SecurityLocalPrefs::GetSecurityValue(key);
}

} // namespace Tovik
