#pragma once
// The string cipher of the encrypted-settings package, also used for the support log file:
// AES-256-GCM with a fresh 12-byte nonce per text, written as Base64 of nonce | cipher text |
// tag. Its key is the build setting "encrypted_prefs.key" (32 bytes as 64 hexadecimal
// characters). In the support log the cipher text carries the format mark "2" in front.
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

class StringCipher {
public:
    static constexpr std::string_view FORMAT_MARK = "2";

    // `context` is bound to the text (for example the key it is stored under): the text opens
    // only with the same context.
    static std::string Encrypt(std::string_view plain, std::string_view context = {});
    // nullopt when the text is not Base64, was altered, or was made with another key or context.
    static std::optional<std::string> Decrypt(std::string_view cipherText, std::string_view context = {});

    // The support log's form: FORMAT_MARK followed by Encrypt(plain), and its reader.
    static std::string EncryptMarked(std::string_view plain);
    static std::optional<std::string> DecryptMarked(std::string_view markedText);

    // Reads the key again at next use (after the build settings changed).
    static void ResetKey();
};

} // namespace Tovik
