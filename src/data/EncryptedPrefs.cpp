/*
 * Keeps typed values as enciphered text in PlayerPrefs. A setter formats its value and hands it to
 * Store, which puts the kind letter in front and enciphers the whole; a getter goes through Load,
 * which undoes this and checks the letter before the text is parsed. Setting and deleting do not
 * call Save, so that is a separate step for the caller.
 */
#include "data/EncryptedPrefs.h"

#include "data/NumberText.h"
#include "data/StringCipher.h"
#include "data/UnreadableValues.h"
#include "engine/core/Debug.h"
#include "engine/store/PlayerPrefs.h"

#include <optional>

namespace Tovik {
namespace {

// The plain text is the kind's letter followed by the value's text.
constexpr char INT_KIND = 'i';
constexpr char FLOAT_KIND = 'f';
constexpr char STRING_KIND = 's';

void Store(std::string_view key, char kind, std::string_view text) {
    std::string storedKey = EncryptedPrefs::StoredKeyName(key);
    std::string plain(1, kind);
    plain.append(text);
    // Load has to pass Decrypt this same prefixed name, not the bare key. The int 5 is enciphered
    // as "i5".
    Engine::PlayerPrefs::SetString(storedKey, StringCipher::Encrypt(plain, storedKey));
}

// The value's text when an entry of that kind is stored.
std::optional<std::string> Load(std::string_view key, char kind) {
    std::string storedKey = EncryptedPrefs::StoredKeyName(key);
    // An entry that is not held as text leaves quietly: nothing is logged or kept aside.
    if (Engine::PlayerPrefs::KindOf(storedKey) != Engine::PlayerPrefs::Kind::String) {
        return std::nullopt;
    }
    std::string stored = Engine::PlayerPrefs::GetString(storedKey, "");
    std::optional<std::string> plain = StringCipher::Decrypt(stored, storedKey);
    // Store writes at least the kind letter, so empty plain text counts as a failure too, and [0]
    // below needs one character. An empty string value is stored as "s" and loads as empty text.
    if (!plain || plain->empty()) {
        std::filesystem::path kept = UnreadableValues::Keep(storedKey, stored);
        Engine::Debug::LogError(
            "EncryptedPrefs: the stored value of \"" + std::string(key) +
            "\" does not decipher; it reads as the default" +
            (kept.empty() ? std::string(" (it could not be kept aside)") : "; kept in " + kept.string()));
        return std::nullopt;
    }
    // Reading "i5" as a float ends here and gives the default, without a log line.
    if ((*plain)[0] != kind) {
        return std::nullopt;
    }
    return plain->substr(1);
}

} // namespace

std::string EncryptedPrefs::StoredKeyName(std::string_view key) {
    return std::string(KEY_PREFIX).append(key);
}

void EncryptedPrefs::SetEncryptedInt(std::string_view key, int value) {
    Store(key, INT_KIND, NumberText::Format(value));
}
void EncryptedPrefs::SetEncryptedFloat(std::string_view key, float value) {
    Store(key, FLOAT_KIND, NumberText::Format(value));
}
void EncryptedPrefs::SetEncryptedString(std::string_view key, std::string_view value) {
    Store(key, STRING_KIND, value);
}

int EncryptedPrefs::GetEncryptedInt(std::string_view key, int defaultValue) {
    auto text = Load(key, INT_KIND);
    return text ? NumberText::Parse<int>(*text).value_or(defaultValue) : defaultValue;
}

float EncryptedPrefs::GetEncryptedFloat(std::string_view key, float defaultValue) {
    auto text = Load(key, FLOAT_KIND);
    return text ? NumberText::Parse<float>(*text).value_or(defaultValue) : defaultValue;
}

std::string EncryptedPrefs::GetEncryptedString(std::string_view key, std::string_view defaultValue) {
    auto text = Load(key, STRING_KIND);
    return text ? std::move(*text) : std::string(defaultValue);
}

bool EncryptedPrefs::HasEncryptedKey(std::string_view key) {
    // Looks only at the name, so this can be true while a getter still returns its default.
    return Engine::PlayerPrefs::HasKey(StoredKeyName(key));
}
void EncryptedPrefs::DeleteEncryptedKey(std::string_view key) {
    Engine::PlayerPrefs::DeleteKey(StoredKeyName(key));
}
bool EncryptedPrefs::Save() {
    return Engine::PlayerPrefs::Save();
}

} // namespace Tovik
