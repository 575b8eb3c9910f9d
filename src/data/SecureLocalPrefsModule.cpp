/*
 * Hands the data-service calls to the static SecurityLocalPrefs, which hashes the key name and
 * enciphers the value before either reaches the engine's settings.
 */
#include "data/SecureLocalPrefsModule.h"

#include "data/SecurityLocalPrefs.h"

namespace Tovik {

void SecureLocalPrefsModule::SetInt(std::string_view key, int value) {
    SecurityLocalPrefs::SetInt(key, value);
}
void SecureLocalPrefsModule::SetFloat(std::string_view key, float value) {
    SecurityLocalPrefs::SetFloat(key, value);
}
void SecureLocalPrefsModule::SetString(std::string_view key, std::string_view value) {
    SecurityLocalPrefs::SetSecurityValue(key, value);
}

// Numbers are stored as text, so the type is checked on reading: a 12.5 written by SetFloat is no
// whole number and gives defaultValue here.
int SecureLocalPrefsModule::GetInt(std::string_view key, int defaultValue) {
    return SecurityLocalPrefs::GetInt(key, defaultValue);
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
// Answers by reading the value, so an entry that holds empty text counts as absent.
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
