/*
 * Checks three layers in turn: strict Base64, the string cipher with its marked form, and the
 * encrypted preferences built for storage. Refusal matters as much as the round trip: damaged
 * text, another key or the wrong kind must give nothing or the caller's default. The last two
 * tests run on StoreFixture.
 */
#include "data/StoreFixture.h"

#include "common/TestLog.h"
#include "data/Crypto.h"
#include "data/EncryptedPrefs.h"

using namespace Tovik;
using Engine::PlayerPrefs;

TEST(Crypto, Base64IsStrict) {
    EXPECT_EQ(Crypto::Base64Encode(""), "");
    EXPECT_EQ(Crypto::Base64Encode("ab"), "YWI=");
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // A nullopt row must be refused. A line break inside the text is skipped, but missing or
    // misplaced padding, the '-' character and anything after the padding are errors.
    const Case cases[] = {
        {"", std::string()},        {"YWI=", std::string("ab")},   {"YWJj", std::string("abc")},
        {"YQ==", std::string("a")}, {"YW\nI=", std::string("ab")}, {"YWI", std::nullopt},
        {"YQ=a", std::nullopt},     {"Y===", std::nullopt},        {"YW-=", std::nullopt},
        {"=YWI", std::nullopt},     {"YWI=YWI=", std::nullopt},    {"YWJjYWJj", std::string("abcabc")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crypto::Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST_F(StoreFixture, StringCipherRoundTripsAndRefusesAlteredText) {
    const std::string plain = "{\"level\":3} and some text";
    std::string a = StringCipher::EncryptMarked(plain);
    std::string b = StringCipher::EncryptMarked(plain);
    EXPECT_TRUE(a.starts_with("2"));
    EXPECT_NE(a, b); // a fresh nonce each time
    EXPECT_EQ(StringCipher::DecryptMarked(a), plain);
    EXPECT_EQ(StringCipher::DecryptMarked(b), plain);
    EXPECT_EQ(StringCipher::DecryptMarked(StringCipher::EncryptMarked("")), "");
    // The leading "2" is a required mark, so the same text without it is refused.
    EXPECT_FALSE(StringCipher::DecryptMarked(a.substr(1)));

    std::string altered = a;
    // Picks a letter that differs from the one present, so the text really changes whatever the
    // nonce made of it.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(StringCipher::DecryptMarked(altered));
    EXPECT_FALSE(StringCipher::DecryptMarked("2%%%"));
    EXPECT_FALSE(StringCipher::Decrypt(StringCipher::Encrypt(plain, "one"), "two"));

    // Text made under the former key must no longer open once the key setting changes and ResetKey
    // is called.
    Engine::BuildSettings::Set("encrypted_prefs.key", std::string(64, 'a'));
    StringCipher::ResetKey();
    EXPECT_FALSE(StringCipher::DecryptMarked(a));
}

TEST_F(StoreFixture, EncryptedPrefsHideValuesAndKeepKindsApart) {
    EncryptedPrefs::SetEncryptedString("secret", "plain words");
    EncryptedPrefs::SetEncryptedInt("count", 5);
    const std::string stored = PlayerPrefs::GetString(EncryptedPrefs::StoredKeyName("secret"));
    EXPECT_EQ(stored.find("plain"), std::string::npos);
    EXPECT_TRUE(EncryptedPrefs::HasEncryptedKey("count"));
    // Each read asks for a kind other than the stored one and gets its default back. The defaults
    // differ from the stored values, so a leak between kinds would show.
    EXPECT_EQ(EncryptedPrefs::GetEncryptedInt("secret", -1), -1);
    EXPECT_EQ(EncryptedPrefs::GetEncryptedString("count", "d"), "d");
    EXPECT_EQ(EncryptedPrefs::GetEncryptedFloat("count", 0.5f), 0.5f);

    // An entry copied under another key, or damaged, does not open: default, error, kept aside.
    TestSupport::LogCapture log;
    // The stored text is intact and only its key name differs, so the refusal shows that an entry
    // is bound to its key. The capture began after the mismatched reads above, so the single line
    // expected comes from this read.
    PlayerPrefs::SetString(EncryptedPrefs::StoredKeyName("other"), stored);
    EXPECT_EQ(EncryptedPrefs::GetEncryptedString("other", "d"), "d");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find("\"other\""), std::string::npos);
    EncryptedPrefs::DeleteEncryptedKey("count");
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey("count"));
}
