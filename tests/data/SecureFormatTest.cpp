/*
 * Pins the stored form of the encrypted settings and what happens to entries that cannot be used.
 * A value gets its MD5 digest appended, is enciphered with AES-CBC and saved as Base64 under a
 * derived key name. The tests compare this with vectors computed elsewhere, then plant entries of
 * their own directly in PlayerPrefs: some that decipher but carry a wrong digest, and some that do
 * not decipher at all. The key material comes from the build settings, so a test that changes a
 * setting calls ResetKeys before it looks again.
 */
#include "data/StoreFixture.h"

#include "common/TestLog.h"
#include "data/Crypto.h"
#include "data/JsonDotNetModule.h"
#include "data/PlayerSecret.h"
#include "data/SecureLocalPrefsModule.h"
#include "data/UnreadableValues.h"

using namespace Tovik;
using Engine::PlayerPrefs;

namespace {

// Computed outside this code (Python's hashlib and the openssl command) from the shipped
// salt and pass phrases.
constexpr const char* SALT_FOR_KEY = "Ko8gkc8I0RRjPTVFszJRFA==";
// 64 hex digits make the 32 bytes of an AES-256 key, and the IV below is 16 bytes, one cipher
// block.
constexpr const char* CIPHER_KEY_HEX = "4f804d2545c7224cdebcfd241094cc79e3ee8ac5ca7eeb210b174e4481c6568f";
constexpr const char* CIPHER_IV_HEX = "5b707b71976ebe8c898b5420cac8da1f";
constexpr const char* PLAYER_DATA_KEY_NAME = "a30817b148507a690aa6da8a293248f6";
constexpr const char* FRESH_PLAYER_DATA_STORED =
    "GNRH/3MV2FjKQHsoU5KUEvY5UO5ibyEFo1lbpJqRnZ++U5sIRPG/"
    "ieFMsWcpWNOKLbEwSzgGJPdA+VtB+9gbmSNJeFq+MvrM79et8hLBWLm63w3"
    "jmy3p6UJ+gwDeTj1QJvG6hwWh2fqzscn+c1V5X/wH1wJu9F+Wvsq2q3eoi9x06rbYe/uOigGb3xo3xR0gcO+EUQmqWB/"
    "wqH6Te5wJEQ==";

// Enciphers with the fixed key and IV above and adds no digest. The caller appends one, right or
// wrong, and so controls exactly what the store finds after deciphering.
std::string EncipherWithVector(std::string_view plain) {
    return Crypto::Base64Encode(
        Crypto::AesCbcEncrypt(*Crypto::FromHex(CIPHER_KEY_HEX), *Crypto::FromHex(CIPHER_IV_HEX), plain));
}

} // namespace

TEST_F(StoreFixture, SecureStoredFormMatchesTheVector) {
    JsonDotNetModule json;
    SecureLocalPrefsModule store(json);
    EXPECT_EQ(SecurityLocalPrefs::SaltForKey(), SALT_FOR_KEY);
    EXPECT_EQ(SecurityLocalPrefs::StoredKeyName("PlayerData"), PLAYER_DATA_KEY_NAME);
    store.SetObject("PlayerData", PlayerSecret{});
    // The derived name is the only key present, so the plain name "PlayerData" does not show up in
    // the settings.
    EXPECT_EQ(PlayerPrefs::Keys(), std::vector<std::string>{PLAYER_DATA_KEY_NAME});
    EXPECT_EQ(PlayerPrefs::GetString(PLAYER_DATA_KEY_NAME), FRESH_PLAYER_DATA_STORED);
    // A fixed IV: the same value under the same key is the same text.
    store.SetObject("PlayerData", PlayerSecret{});
    EXPECT_EQ(PlayerPrefs::GetString(PLAYER_DATA_KEY_NAME), FRESH_PLAYER_DATA_STORED);
    EXPECT_EQ(store.GetObject("PlayerData", PlayerSecret{}).level, 1);

    // Another set of build settings reads nothing of it.
    Engine::BuildSettings::Set("secure_store.salt", "0011223344556677");
    // The new salt takes effect through this call. The same key then maps to another stored name,
    // so the old entry is no longer found although nothing deleted it.
    SecurityLocalPrefs::ResetKeys();
    EXPECT_NE(SecurityLocalPrefs::StoredKeyName("PlayerData"), PLAYER_DATA_KEY_NAME);
    EXPECT_FALSE(store.HasKey("PlayerData"));

    // Eight hex digits are four bytes, half the length of the salt accepted above. The short salt
    // is refused when a key name is next derived, not when it is set.
    Engine::BuildSettings::Set("secure_store.salt", "00112233");
    SecurityLocalPrefs::ResetKeys();
    EXPECT_THROW(SecurityLocalPrefs::StoredKeyName("x"), std::invalid_argument);
}

TEST_F(StoreFixture, SecureValueWithAWrongDigestReadsAsNothingStored) {
    TestSupport::LogCapture log;
    std::string name = SecurityLocalPrefs::StoredKeyName("coins");
    // The entry deciphers to "500", but the digest after it belongs to "501".
    PlayerPrefs::SetString(name, EncipherWithVector("500" + Crypto::Md5Hex("501")));
    EXPECT_EQ(SecurityLocalPrefs::GetInt("coins", -3), -3);
    EXPECT_FALSE(SecurityLocalPrefs::HasKey("coins"));
    // Five characters are too few to hold a digest of 32 hex digits, so there is no value to split
    // off.
    PlayerPrefs::SetString(name, EncipherWithVector("short"));
    EXPECT_EQ(SecurityLocalPrefs::GetString("coins", "d"), "d");
    // The same value with its own digest is read, which shows that the digest alone caused the
    // first refusal.
    PlayerPrefs::SetString(name, EncipherWithVector("500" + Crypto::Md5Hex("500")));
    EXPECT_EQ(SecurityLocalPrefs::GetInt("coins", -3), 500);
    // The capture spans the whole test: a wrong digest is passed over silently, unlike the
    // undecipherable entries in the next test, which log an error.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StoreFixture, SecureEntryThatDoesNotDecipherReadsEmptyAndIsKeptAside) {
    JsonDotNetModule json;
    SecureLocalPrefsModule store(json);
    const std::string name = SecurityLocalPrefs::StoredKeyName("PlayerData");
    const std::string valid = SecurityLocalPrefs::Encipher("{}");
    const std::string bad[] = {
        "not base64 at all!",                       // outside the alphabet
        "QUJD",                                     // Base64, but not whole cipher blocks
        valid.substr(0, valid.size() - 4) + "AAA=", // a damaged last block: bad padding
        Crypto::Base64Encode(std::string(32, 'x')), // whole blocks that do not decipher
    };
    for (const std::string& raw : bad) {
        SCOPED_TRACE(raw);
        PlayerPrefs::SetString(name, raw);
        ASSERT_TRUE(PlayerPrefs::Save());
        // Created anew in each round and after the entry is planted, so its first line comes from
        // the reads below.
        TestSupport::LogCapture log;
        PlayerSecret fallback;
        // Differs from the default gold of 0, so a result of 77 can only be the caller's fallback.
        fallback.gold = 77;
        EXPECT_EQ(store.GetObject("PlayerData", fallback).gold, 77);
        EXPECT_EQ(store.GetString("PlayerData", "d"), "d");
        EXPECT_FALSE(store.HasKey("PlayerData"));
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].type, Engine::LogType::Error);
        // The message gives the plain key, not the derived name under which the entry is stored.
        EXPECT_NE(log.Lines()[0].message.find("\"PlayerData\""), std::string::npos) << log.Lines()[0].message;

        // The raw text survives the next save of the key.
        store.SetObject("PlayerData", fallback);
        store.Save();
        bool kept = false;
        // The name of the kept file is not assumed. The folder is searched for a file that ends
        // with a newline and this round's raw text, so copies from earlier rounds do not count.
        for (const auto& entry : std::filesystem::directory_iterator(UnreadableValues::Folder())) {
            kept = kept || TestSupport::ReadFile(entry.path()).ends_with("\n" + raw);
        }
        EXPECT_TRUE(kept);
    }
}
