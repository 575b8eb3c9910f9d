/*
 * Holds the plain, secure and editor stores to one set of expectations through their common
 * interface, then checks what is particular to the plain and the secure one. Each parameter
 * carries a factory, which the fixture calls with its own JSON service. The shared test writes
 * values of every kind, saves, reopens the file and only then reads, so it covers the stored form
 * as well as the calls.
 */
#include "data/StoreFixture.h"

#include "common/TestLog.h"
#include "data/JsonDotNetModule.h"
#include "data/LocalPrefsModule.h"
#include "data/PlayerSecret.h"
#include "data/SecureLocalPrefsModule.h"
#include "data/SecureLocalPrefsUtilModule.h"

#include <functional>
#include <memory>

using namespace Tovik;

namespace {

struct StoreKind {
    // Becomes part of the test's name, where gtest accepts only letters, digits and underscores.
    const char* name;
    std::function<std::unique_ptr<IDataService>(const IJsonService&)> make;
};

const StoreKind STORE_KINDS[] = {
    {"plain",
     [](const IJsonService& j) {
         return std::make_unique<LocalPrefsModule>(j);
     }},
    {"secure",
     [](const IJsonService& j) {
         return std::make_unique<SecureLocalPrefsModule>(j);
     }},
    {"editor",
     [](const IJsonService& j) {
         return std::make_unique<SecureLocalPrefsUtilModule>(j);
     }},
};

class EveryStore : public StoreFixture, public ::testing::WithParamInterface<StoreKind> {
protected:
    // Has to be declared before m_Store: members are initialised in this order, and the factory is
    // handed a reference to this one.
    JsonDotNetModule m_Json;
    // Built together with the fixture object, before SetUp opens the settings file, so a store's
    // constructor cannot rely on stored values.
    std::unique_ptr<IDataService> m_Store = GetParam().make(m_Json);
};

} // namespace

TEST_P(EveryStore, ValuesRoundTripThroughTheFileAndMissingOnesGiveTheDefault) {
    IDataService& store = *m_Store;
    store.SetInt("int", -42);
    store.SetBool("yes", true);
    store.SetBool("no", false);
    store.SetInt("minusOne", -1);
    store.SetFloat("float", 0.1f);
    store.SetString("text", "h\xc3\xa9llo \"world\"");
    store.SetString("empty", "");
    PlayerSecret player;
    player.gold = 12;
    player.lastVersion = "9.9";
    store.SetObject("PlayerData", player);
    store.Save();
    Reopen();

    EXPECT_EQ(store.GetInt("int", 0), -42);
    EXPECT_TRUE(store.GetBool("yes", false));
    EXPECT_FALSE(store.GetBool("no", true));
    // -1 is the "nothing stored" mark of the flag reader.
    EXPECT_TRUE(store.GetBool("minusOne", true));
    // The same entry now reads as false, so it is the caller's default that comes back and not a
    // stored value.
    EXPECT_FALSE(store.GetBool("minusOne", false));
    EXPECT_EQ(store.GetFloat("float", 0), 0.1f);
    EXPECT_EQ(store.GetString("text", ""), "h\xc3\xa9llo \"world\"");
    EXPECT_EQ(store.GetString("missing", "default"), "default");
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_TRUE(store.GetBool("missing", true));
    EXPECT_TRUE(store.HasKey("int"));
    EXPECT_FALSE(store.HasKey("missing"));

    PlayerSecret back = store.GetObject("PlayerData", PlayerSecret{});
    EXPECT_EQ(back.gold, 12);
    EXPECT_EQ(back.lastVersion, "9.9");
    PlayerSecret fallback;
    // Differs from the default level of 1, so a 5 shows that this very fallback was returned.
    fallback.level = 5;
    EXPECT_EQ(store.GetObject("missing", fallback).level, 5);
    // Empty text reads as no object.
    EXPECT_EQ(store.GetObject("empty", fallback).level, 5);

    // Text that is not JSON of the record fails with the reader's error.
    store.SetString("notJson", "{\"level\":");
    // Only missing or empty text gives the fallback. Text that is present but malformed throws, so
    // a caller has to be ready for both outcomes.
    EXPECT_THROW(store.GetObject("notJson", fallback), std::invalid_argument);
    store.SetString("wrongType", "{\"level\":\"two\"}");
    EXPECT_THROW(store.GetObject("wrongType", fallback), std::invalid_argument);

    bool called = false;
    // In none of the three stores has the callback run by the time Load returns, so follow-up work
    // must not depend on it.
    store.Load([&] { called = true; });
    EXPECT_FALSE(called);
}

INSTANTIATE_TEST_SUITE_P(Stores, EveryStore, ::testing::ValuesIn(STORE_KINDS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, PlainStoreUsesTheEngineSlotOfEachKind) {
    JsonDotNetModule json;
    LocalPrefsModule store(json);
    store.SetBool("flag", true);
    store.SetFloat("f", 1.5f);
    store.SetObject("obj", PlayerSecret{});
    // A flag has no slot kind of its own: it is saved as the integer 1.
    EXPECT_EQ(Engine::PlayerPrefs::KindOf("flag"), Engine::PlayerPrefs::Kind::Int);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("flag"), 1);
    EXPECT_EQ(Engine::PlayerPrefs::KindOf("f"), Engine::PlayerPrefs::Kind::Float);
    EXPECT_EQ(Engine::PlayerPrefs::GetString("obj"), json.ToJson(PlayerSecret{}));
    Engine::PlayerPrefs::SetInt("two", 2);
    // The flag reader does not insist on 1, as a stored 2 also reads as true.
    EXPECT_TRUE(store.GetBool("two", false));
}

TEST_F(StoreFixture, SecureNumbersThatDoNotParseGiveTheDefault) {
    // The secure store keeps numbers as text, so a string written here can be read back through
    // the numeric getters.
    SecurityLocalPrefs::SetString("n", "12abc");
    SecurityLocalPrefs::SetString("spaced", " 12 ");
    SecurityLocalPrefs::SetLong("long", 9'000'000'000LL);
    SecurityLocalPrefs::SetFloat("f", 1e20f);
    // No leading part is taken: "12abc" gives the default and not 12. Spaces around a number, as
    // in the next entry, are accepted.
    EXPECT_EQ(SecurityLocalPrefs::GetInt("n", 3), 3);
    EXPECT_EQ(SecurityLocalPrefs::GetFloat("n", 0.5f), 0.5f);
    EXPECT_EQ(SecurityLocalPrefs::GetInt("spaced", 3), 12);
    EXPECT_EQ(SecurityLocalPrefs::GetLong("long", 0), 9'000'000'000LL);
    // 9,000,000,000 does not fit an int, so the default comes back in place of a wrapped or
    // clamped value.
    EXPECT_EQ(SecurityLocalPrefs::GetInt("long", 4), 4);
    EXPECT_EQ(SecurityLocalPrefs::GetFloat("f", 0), 1e20f);
    // The short text is enough, since the line above reads the same float back from it.
    EXPECT_EQ(SecurityLocalPrefs::GetSecurityValue("f"), "1e+20");
    SecurityLocalPrefs::DeleteKey("n");
    EXPECT_FALSE(SecurityLocalPrefs::HasKey("n"));
    EXPECT_TRUE(SecurityLocalPrefs::HasKey("f"));
}
