/*
 * Seals text with AES-GCM and wraps it as Base64, and undoes both steps on the way back. Each
 * direction takes its key from Key(), which decodes the build setting at first use and keeps it
 * until ResetKey.
 */
#include "data/StringCipher.h"

#include "data/Crypto.h"
#include "engine/store/BuildSettings.h"

#include <stdexcept>

namespace Tovik {
namespace {

const bool s_Rules = Engine::BuildSettings::Declare("encrypted_prefs.key", Engine::SettingRule::Hex(32).Required());

std::optional<std::string>& CachedKey() {
    static std::optional<std::string> key;
    return key;
}

const std::string& Key() {
    std::optional<std::string>& key = CachedKey();
    if (!key) {
        key = Crypto::FromHex(Engine::BuildSettings::Get("encrypted_prefs.key"));
        if (!key || key->size() != 32) {
            // Valid hexadecimal of the wrong length, say 31 bytes, is already in the cache at this
            // point; clearing it keeps the next call from returning it.
            key.reset();
            throw std::invalid_argument(
                "build setting 'encrypted_prefs.key' must be 32 bytes as 64 hexadecimal characters");
        }
    }
    return *key;
}

} // namespace

std::string StringCipher::Encrypt(std::string_view plain, std::string_view context) {
    return Crypto::Base64Encode(Crypto::AesGcmSeal(Key(), plain, context));
}

std::optional<std::string> StringCipher::Decrypt(std::string_view cipherText, std::string_view context) {
    std::optional<std::string> sealed = Crypto::Base64Decode(cipherText);
    if (!sealed) {
        return std::nullopt;
    }
    return Crypto::AesGcmOpen(Key(), *sealed, context);
}

std::string StringCipher::EncryptMarked(std::string_view plain) {
    std::string marked(FORMAT_MARK);
    marked += Encrypt(plain);
    return marked;
}

std::optional<std::string> StringCipher::DecryptMarked(std::string_view markedText) {
    if (!markedText.starts_with(FORMAT_MARK)) {
        return std::nullopt;
    }
    // The mark must come off first: "2" is itself a Base64 character and would otherwise be
    // decoded as part of the text.
    return Decrypt(markedText.substr(FORMAT_MARK.size()));
}

void StringCipher::ResetKey() {
    CachedKey().reset();
}

} // namespace Tovik
