/*
 * Keeps values in the engine's settings under hashed names, each enciphered together with a digest
 * that tells a good read from a bad one. A write formats the value as text and goes through
 * Encipher and StoredKeyName to PlayerPrefs; a read goes back the same way and ends in the
 * caller's default when no usable text comes out. Both need key material shared by the whole
 * class, which EnsureKeys fills at first use, from a worker started earlier by DeriveKeysAhead or
 * on the spot.
 */
#include "data/SecurityLocalPrefs.h"

#include "data/Crypto.h"
#include "data/NumberText.h"
#include "data/UnreadableValues.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/store/PlayerPrefs.h"

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <utility>

namespace {

// Feeds both derivations, so another count gives other key names and cipher keys, and entries
// already stored are no longer found.
constexpr int PBKDF2_ITERATIONS = 1000;

// Checked before a run starts, so the keys below derive from usable values.
const bool s_Rules =
    Engine::BuildSettings::Declare("secure_store.salt", Engine::SettingRule::Hex(8).Required()) &&
    Engine::BuildSettings::Declare("secure_store.key_pass_phrase", Engine::SettingRule::Hex(16, true).Required()) &&
    Engine::BuildSettings::Declare("secure_store.cipher_pass_phrase", Engine::SettingRule::Hex(16, true).Required());

bool IsLowerHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

namespace {

// What the key material derives from, read on the main thread; the derivation itself touches
// nothing shared, so it may run on a worker.
struct KeyInputs {
    std::optional<std::string> salt;
    std::optional<std::string> keyPassPhrase;
    std::optional<std::string> cipherPassPhrase;
    bool operator==(const KeyInputs&) const = default;
};

struct KeyMaterial {
    std::string saltForKey;
    std::string keys;
    std::string iv;
};

KeyInputs ReadInputs() {
    return {Engine::BuildSettings::Find("secure_store.salt"), Engine::BuildSettings::Find("secure_store.key_pass_phrase"),
            Engine::BuildSettings::Find("secure_store.cipher_pass_phrase")};
}

// Get is called for the error it raises. Should it return all the same, the empty text fails the
// length checks in PassPhrase and Derive.
std::string Required(const std::optional<std::string>& value, std::string_view setting) {
    if (!value) {
        // As BuildSettings::Get says it.
        Engine::BuildSettings::Get(setting);
    }
    return value.value_or("");
}

// The 32 characters enter the derivation as text, not decoded to 16 bytes, so upper and lower case
// would give different keys; one spelling is accepted.
std::string PassPhrase(const std::optional<std::string>& setting, std::string_view name) {
    std::string value = Required(setting, name);
    if (value.size() != 32 || !IsLowerHex(value)) {
        throw std::invalid_argument("build setting '" + std::string(name) +
                                    "' must be 32 lowercase hexadecimal characters");
    }
    return value;
}

KeyMaterial Derive(const KeyInputs& inputs) {
    std::optional<std::string> salt = Tovik::Crypto::FromHex(Required(inputs.salt, "secure_store.salt"));
    if (!salt || salt->size() != 8) {
        throw std::invalid_argument(
            "build setting 'secure_store.salt' must be 8 bytes as 16 hexadecimal characters");
    }
    KeyMaterial made;
    made.saltForKey = Tovik::Crypto::Base64Encode(Tovik::Crypto::Pbkdf2HmacSha1(
        PassPhrase(inputs.keyPassPhrase, "secure_store.key_pass_phrase"), *salt, PBKDF2_ITERATIONS, 16));
    // One run yields both parts: 256 / 8 + 128 / 8 = 48 bytes, of which 0 to 31 become the key and
    // 32 to 47 the IV. Other sizes or cuts would make stored values unreadable.
    std::string stream =
        Tovik::Crypto::Pbkdf2HmacSha1(PassPhrase(inputs.cipherPassPhrase, "secure_store.cipher_pass_phrase"), *salt,
                                      PBKDF2_ITERATIONS, SecurityLocalPrefs::keySize / 8 + SecurityLocalPrefs::blockSize / 8);
    made.keys = stream.substr(0, SecurityLocalPrefs::keySize / 8);
    made.iv = stream.substr(SecurityLocalPrefs::keySize / 8, SecurityLocalPrefs::blockSize / 8);
    return made;
}

struct Ahead {
    KeyInputs inputs;
    std::future<KeyMaterial> material;
};
std::optional<Ahead> s_Ahead;

} // namespace

void SecurityLocalPrefs::DeriveKeysAhead() {
    if (s_Derived || s_Ahead) {
        return;
    }
    KeyInputs inputs = ReadInputs();
    if (!inputs.salt || !inputs.keyPassPhrase || !inputs.cipherPassPhrase) {
        return; // nothing to derive from yet; first use says why
    }
    // A run that ends before its first secure read (a bad scene) must not leave the worker
    // deriving while OpenSSL's own exit handler tears it down.
    static const bool s_JoinedAtExit = [] {
        // Exit handlers run in reverse order of registration, so Start comes first: the handler
        // registered after it then runs before any that Start has set up.
        Tovik::Crypto::Start();
        return std::atexit([] {
            if (s_Ahead) {
                s_Ahead->material.wait();
                s_Ahead.reset();
            }
        }) == 0;
    }();
    // Without the exit handler no worker is started; EnsureKeys then derives on the calling
    // thread.
    if (!s_JoinedAtExit) {
        return;
    }
    std::future<KeyMaterial> material = std::async(std::launch::async, [inputs] { return Derive(inputs); });
    s_Ahead = Ahead{std::move(inputs), std::move(material)};
}

void SecurityLocalPrefs::EnsureKeys() {
    if (s_Derived) {
        return;
    }
    const KeyInputs inputs = ReadInputs();
    std::optional<Ahead> ahead = std::exchange(s_Ahead, std::nullopt);
    std::optional<KeyMaterial> made;
    if (ahead && ahead->inputs == inputs) {
        // A derivation that failed ahead fails again here, with the same error.
        try {
            made = ahead->material.get();
        } catch (const std::exception&) {
        }
    } else if (ahead) {
        ahead->material.wait();
    }
    if (!made) {
        made = Derive(inputs);
    }
    _saltForKey = std::move(made->saltForKey);
    _keys = std::move(made->keys);
    _iv = std::move(made->iv);
    // Set last: if Derive throws, the flag stays false and the next use tries again instead of
    // working with empty keys.
    s_Derived = true;
}

void SecurityLocalPrefs::ResetKeys() {
    if (s_Ahead) {
        s_Ahead->material.wait();
        s_Ahead.reset();
    }
    s_Derived = false;
    _saltForKey.clear();
    _keys.clear();
    _iv.clear();
}

const std::string& SecurityLocalPrefs::SaltForKey() {
    EnsureKeys();
    return _saltForKey;
}

// The digest covers the key with the salt text behind it, so a key keeps its stored name until the
// settings change. Entries can be looked up by key, but the names do not give the keys back.
std::string SecurityLocalPrefs::StoredKeyName(std::string_view key) {
    EnsureKeys();
    std::string salted;
    salted.reserve(key.size() + _saltForKey.size());
    salted.append(key).append(_saltForKey);
    return Tovik::Crypto::Md5Hex(salted);
}

std::string SecurityLocalPrefs::Encipher(std::string_view value) {
    EnsureKeys();
    std::string plain;
    plain.reserve(value.size() + _hashLen);
    plain.append(value);
    // Makes room for the 32 digest characters that Md5Hex writes straight into the buffer: a
    // 5-character value gives 37 characters to encipher.
    plain.resize(value.size() + _hashLen);
    Tovik::Crypto::Md5Hex(value, plain.data() + value.size());
    return Tovik::Crypto::Base64Encode(Tovik::Crypto::AesCbcEncrypt(_keys, _iv, plain));
}

std::optional<std::string> SecurityLocalPrefs::Decipher(std::string_view storedText) {
    EnsureKeys();
    std::optional<std::string> bytes = Tovik::Crypto::Base64Decode(storedText);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<std::string> plain = Tovik::Crypto::AesCbcDecrypt(_keys, _iv, *bytes);
    if (!plain) {
        return std::nullopt;
    }
    if (plain->size() >= static_cast<size_t>(_hashLen)) {
        // Undoes the layout made by Encipher: 37 characters split into 5 of value and 32 of
        // digest. The size check above keeps this subtraction from wrapping round.
        size_t headLength = plain->size() - _hashLen;
        char digest[_hashLen];
        Tovik::Crypto::Md5Hex(std::string_view(*plain).substr(0, headLength), digest);
        if (std::string_view(digest, _hashLen) == std::string_view(*plain).substr(headLength)) {
            plain->resize(headLength);
            return plain;
        }
    }
    return std::string();
}

void SecurityLocalPrefs::SetSecurityValue(std::string_view key, std::string_view value) {
    Engine::PlayerPrefs::SetString(StoredKeyName(key), Encipher(value));
}

std::string SecurityLocalPrefs::GetSecurityValue(std::string_view key) {
    std::string storedKey = StoredKeyName(key);
    std::string stored = Engine::PlayerPrefs::GetString(storedKey, "");
    if (stored.empty()) {
        return {};
    }
    // A digest mismatch gives empty text and returns here without a log; nullopt alone leads on to
    // the error and the kept copy.
    if (std::optional<std::string> value = Decipher(stored)) {
        return std::move(*value);
    }
    // One bad byte must not stop the game: read as nothing stored, and keep the text.
    std::filesystem::path kept = Tovik::UnreadableValues::Keep(storedKey, stored);
    Engine::Debug::LogError(
        "SecurityLocalPrefs: the stored value of \"" + std::string(key) + "\" (" + storedKey +
        ") does not decipher; it reads as empty" +
        (kept.empty() ? std::string(" (it could not be kept aside)") : "; kept in " + kept.string()));
    return {};
}

void SecurityLocalPrefs::SetInt(std::string_view key, int value) {
    SetSecurityValue(key, Tovik::NumberText::Format(value));
}
void SecurityLocalPrefs::SetLong(std::string_view key, int64_t value) {
    SetSecurityValue(key, Tovik::NumberText::Format(value));
}
void SecurityLocalPrefs::SetFloat(std::string_view key, float value) {
    SetSecurityValue(key, Tovik::NumberText::Format(value));
}
void SecurityLocalPrefs::SetString(std::string_view key, std::string_view value) {
    SetSecurityValue(key, value);
}

// Missing, malformed and out-of-range text all give defaultValue: 3000000000 written by SetLong
// does not fit a 32-bit int, so it reads as the default here but in full through GetLong.
int SecurityLocalPrefs::GetInt(std::string_view key, int defaultValue) {
    return Tovik::NumberText::Parse<int>(GetSecurityValue(key)).value_or(defaultValue);
}

int64_t SecurityLocalPrefs::GetLong(std::string_view key, int64_t defaultValue) {
    return Tovik::NumberText::Parse<int64_t>(GetSecurityValue(key)).value_or(defaultValue);
}

float SecurityLocalPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Tovik::NumberText::Parse<float>(GetSecurityValue(key)).value_or(defaultValue);
}

std::string SecurityLocalPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = GetSecurityValue(key);
    return value.empty() ? std::string(defaultValue) : value;
}

// Does a full read, so empty text counts as absent, and a value that does not decipher is logged
// and kept aside on the way.
bool SecurityLocalPrefs::HasKey(std::string_view key) {
    return !GetSecurityValue(key).empty();
}
void SecurityLocalPrefs::DeleteKey(std::string_view key) {
    Engine::PlayerPrefs::DeleteKey(StoredKeyName(key));
}
// Reaches past this class: it empties PlayerPrefs, where LocalPrefsModule keeps its plain entries
// too.
void SecurityLocalPrefs::DeleteAll() {
    Engine::PlayerPrefs::DeleteAll();
}
bool SecurityLocalPrefs::Save() {
    return Engine::PlayerPrefs::Save();
}
