#pragma once
// The encrypted-settings package of the development editor's secure store: typed values
// enciphered with StringCipher (the stored key name bound in), kept in the engine's text slot
// under "EncryptedPrefs." followed by the key. A value that does not decipher reads as the
// caller's default, logs an error naming the key and is kept aside.
#include <string>
#include <string_view>

namespace Tovik {

class EncryptedPrefs {
public:
    static constexpr std::string_view KEY_PREFIX = "EncryptedPrefs.";

    static void SetEncryptedInt(std::string_view key, int value);
    static void SetEncryptedFloat(std::string_view key, float value);
    static void SetEncryptedString(std::string_view key, std::string_view value);
    static int GetEncryptedInt(std::string_view key, int defaultValue);
    static float GetEncryptedFloat(std::string_view key, float defaultValue);
    static std::string GetEncryptedString(std::string_view key, std::string_view defaultValue);
    // Whether an encrypted entry of any kind is stored under the key.
    static bool HasEncryptedKey(std::string_view key);
    static void DeleteEncryptedKey(std::string_view key);
    static bool Save();

    static std::string StoredKeyName(std::string_view key);
};

} // namespace Tovik
