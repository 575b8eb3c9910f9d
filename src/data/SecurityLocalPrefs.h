#pragma once
// The cipher layer of the secure store, on the engine's stored settings: key names are MD5
// digests of the key and a derived salt, values are AES-256-CBC cipher text (Base64) of the
// value followed by its MD5 digest. The key material is derived once, by first use, from the
// build settings "secure_store.salt" (8 bytes as 16 hexadecimal characters),
// "secure_store.key_pass_phrase" and "secure_store.cipher_pass_phrase" (32 lowercase
// hexadecimal characters each); data written under one set reads back only under the same set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SecurityLocalPrefs {
public:
    static constexpr int keySize = 256;
    static constexpr int blockSize = 128;
    static constexpr int _hashLen = 32;

    static void SetSecurityValue(std::string_view key, std::string_view value);
    // Empty text when nothing is stored, the digest does not match, or the stored text does not
    // decipher (that case logs an error naming the key and keeps the stored text aside).
    static std::string GetSecurityValue(std::string_view key);

    static void SetInt(std::string_view key, int value);
    static void SetLong(std::string_view key, int64_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static int GetInt(std::string_view key, int defaultValue);
    static int64_t GetLong(std::string_view key, int64_t defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();

    // The name a key is stored under, and the stored text of a value.
    static std::string StoredKeyName(std::string_view key);
    static std::string Encipher(std::string_view value);
    // The value of a stored text: nullopt when it does not decipher, empty when the digest does
    // not match.
    static std::optional<std::string> Decipher(std::string_view storedText);

    static const std::string& SaltForKey();
    // Derives the key material again at next use (after the build settings changed).
    static void ResetKeys();
    // Starts deriving the key material on a worker from the settings as they are now, so that
    // the first use waits less; a first use under other settings derives afresh. Main thread.
    static void DeriveKeysAhead();

private:
    static void EnsureKeys();

    static inline bool s_Derived = false;
    static inline std::string _saltForKey;
    static inline std::string _keys;
    static inline std::string _iv;
};
