/*
 * Forwards each call to EncryptedPrefs under the caller's plain key and leaves the ciphering to
 * that layer, with GetString alone adding a rule about empty text.
 */
#include "data/SecureLocalPrefsUtilModule.h"

#include "data/EncryptedPrefs.h"

namespace Tovik {

void SecureLocalPrefsUtilModule::SetInt(std::string_view key, int value) {
    EncryptedPrefs::SetEncryptedInt(key, value);
}
void SecureLocalPrefsUtilModule::SetFloat(std::string_view key, float value) {
    EncryptedPrefs::SetEncryptedFloat(key, value);
}
void SecureLocalPrefsUtilModule::SetString(std::string_view key, std::string_view value) {
    EncryptedPrefs::SetEncryptedString(key, value);
}

int SecureLocalPrefsUtilModule::GetInt(std::string_view key, int defaultValue) {
    return EncryptedPrefs::GetEncryptedInt(key, defaultValue);
}

float SecureLocalPrefsUtilModule::GetFloat(std::string_view key, float defaultValue) {
    return EncryptedPrefs::GetEncryptedFloat(key, defaultValue);
}

// Reads with "" instead of passing defaultValue on, so a stored empty string and a missing key end
// alike: after SetString("name", ""), GetString("name", "Guest") gives "Guest".
std::string SecureLocalPrefsUtilModule::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = EncryptedPrefs::GetEncryptedString(key, "");
    return value.empty() ? std::string(defaultValue) : value;
}

void SecureLocalPrefsUtilModule::Save() {
    EncryptedPrefs::Save();
}
bool SecureLocalPrefsUtilModule::HasKey(std::string_view key) {
    return EncryptedPrefs::HasEncryptedKey(key);
}
void SecureLocalPrefsUtilModule::SetObjectJson(std::string_view key, std::string_view json) {
    EncryptedPrefs::SetEncryptedString(key, json);
}
// Puts no default in: the caller gets empty text and decides what a missing object means.
std::string SecureLocalPrefsUtilModule::GetObjectJson(std::string_view key) {
    return EncryptedPrefs::GetEncryptedString(key, "");
}

} // namespace Tovik
