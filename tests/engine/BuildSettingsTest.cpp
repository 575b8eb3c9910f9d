// What a usable setting is, and reading the files settings name.
#include "common/TempDir.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"
#include "engine/core/RegularFile.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SettingRule, EachKindTakesExactlyItsValues) {
    // A row is one value put to one rule; what only names the row in a failure's trace.
    struct Case {
        const char* what;
        Engine::SettingRule rule;
        const char* value;
        bool taken;
    };
    // Range ends are inclusive, so 1 and 600000 pass while 0 and 600001 do not. Hex counts bytes,
    // two digits each: Hex(8) takes 16 digits and refuses 15. The twenty-digit number is larger
    // than any unsigned 64-bit value, so it must be refused and not wrapped into the range.
    // /proc/self/mem has the type of a regular file, yet reading it from address zero fails, so
    // looking at the type alone would let it through.
    const Case cases[] = {
        {"range floor", Engine::SettingRule::WholeNumber(1, 600000), "1", true},
        {"range ceiling", Engine::SettingRule::WholeNumber(1, 600000), "600000", true},
        {"below the range", Engine::SettingRule::WholeNumber(1, 600000), "0", false},
        {"above the range", Engine::SettingRule::WholeNumber(1, 600000), "600001", false},
        {"past 64 bits", Engine::SettingRule::WholeNumber(1, 600000), "99999999999999999999", false},
        {"an exponent", Engine::SettingRule::WholeNumber(1, 600000), "1e13", false},
        {"a sign", Engine::SettingRule::WholeNumber(1, 600000), "+5", false},
        {"a space", Engine::SettingRule::WholeNumber(1, 600000), " 5", false},
        {"empty number", Engine::SettingRule::WholeNumber(1, 600000), "", false},
        {"empty, where the default stands", Engine::SettingRule::WholeNumber(1, 9).OrEmpty(), "", true},
        {"hex", Engine::SettingRule::Hex(8), "7a3f91C4e25b08d6", true},
        {"hex one digit short", Engine::SettingRule::Hex(8), "7a3f91c4e25b08d", false},
        {"not hex", Engine::SettingRule::Hex(1), "zz", false},
        {"lowercase hex", Engine::SettingRule::Hex(2, true), "abcd", true},
        {"uppercase where lowercase is asked", Engine::SettingRule::Hex(2, true), "ABCD", false},
        {"a choice", Engine::SettingRule::OneOf({"succeed", "fail"}), "fail", true},
        {"no choice", Engine::SettingRule::OneOf({"succeed", "fail"}), "Fail", false},
        {"an address", Engine::SettingRule::HttpAddress(), "http://127.0.0.1:8790", true},
        {"another scheme", Engine::SettingRule::HttpAddress(), "gopher://127.0.0.1:70", false},
        {"no file named", Engine::SettingRule::File(10), "", true},
        {"a missing file: the reader's fallback", Engine::SettingRule::File(10), "/nonexistent/font.ttf", true},
        {"a device", Engine::SettingRule::File(10), "/dev/zero", false},
        {"a folder", Engine::SettingRule::File(10), "/", false},
        {"a file that cannot be read through", Engine::SettingRule::File(1 << 20), "/proc/self/mem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // check answers with a reason when it refuses a value and with nothing when it takes it,
        // so taken is compared with the absence of a reason.
        const std::optional<std::string> why = c.rule.check(c.value);
        EXPECT_EQ(!why.has_value(), c.taken) << why.value_or("");
        if (why) {
            EXPECT_TRUE(why->starts_with("must be") || why->starts_with("names a file")) << *why;
        }
    }
}

// The contents come back as an optional and the reason for a refusal through error. The calls
// share that one string, so an expectation on its text has to follow the failing call directly,
// before another call can change it.
TEST(ReadRegularFile, TakesRegularFilesUpToTheCapAndNothingElse) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "ten", "0123456789");
    // An assertion, since without the pipe the fifo cases below would only meet a missing file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(Engine::ReadRegularFile(dir / "ten", 10, error), "0123456789");
    // The cap is inclusive: the same ten bytes pass with a cap of 10 and fail with 9.
    EXPECT_FALSE(Engine::ReadRegularFile(dir / "ten", 9, error));
    EXPECT_EQ(error, "larger than 9 bytes");
    // A file that tells no size is read to its end, still within the cap.
    EXPECT_TRUE(Engine::ReadRegularFile("/proc/self/status", 1 << 20, error).value_or("").starts_with("Name:"));
    // The status file reports a size of zero, so a cap compared only with the reported size would
    // let it through; the bytes read have to be counted as well.
    EXPECT_FALSE(Engine::ReadRegularFile("/proc/self/status", 16, error));
    EXPECT_EQ(error, "larger than 16 bytes");
    // A pipe with no writer would block an ordinary open for good.
    EXPECT_FALSE(Engine::ReadRegularFile(dir / "fifo", 10, error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(Engine::ReadRegularFile(dir / "missing", 10, error));
    EXPECT_EQ(error, "No such file or directory");
    // The check before a start answers as the read does, with the same reason.
    const std::pair<std::filesystem::path, uintmax_t> checks[] = {
        {dir / "ten", 10},           {dir / "ten", 9},        {"/proc/self/status", 1 << 20}, {"/proc/self/status", 16},
        {"/proc/self/mem", 1 << 20}, {dir / "fifo", 10},      {dir / "missing", 10},          {"/", 10}};
    for (const auto& [file, cap] : checks) {
        SCOPED_TRACE(file.string() + " " + std::to_string(cap));
        // Both strings are new in each round, so a reason left by one case cannot pass for the
        // next one's. Where read and check both succeed, the texts must still be equal.
        std::string readError;
        std::string checkError;
        const bool read = Engine::ReadRegularFile(file, cap, readError).has_value();
        EXPECT_EQ(Engine::CheckRegularFile(file, cap, checkError), read);
        EXPECT_EQ(checkError, readError);
    }
}

TEST(BuildSettings, ABadDefaultsFileIsNeverTakenAsEmptyDefaults) {
    TestSupport::TempDir dir;
    Engine::Context context;
    // The three texts fail in different ways: JSON cut off after a comma, valid JSON that is an
    // array and not an object, and an empty file, which is no JSON value at all.
    for (const char* text : {"{\"a\": \"1\",", "[\"a\"]", ""}) {
        SCOPED_TRACE(text);
        TestSupport::WriteFile(dir / "build.json", text);
        EXPECT_THROW(Engine::BuildSettings::Load(dir / "build.json"), Engine::BuildSettingsError);
        // Every later lookup says so again, instead of answering "no value".
        EXPECT_THROW(Engine::BuildSettings::Find("a"), Engine::BuildSettingsError);
        EXPECT_THROW(Engine::BuildSettings::Find("a"), Engine::BuildSettingsError);
        // Reset between rounds, so that a throw from Find belongs to this text's Load and not to
        // the one before.
        Engine::BuildSettings::Reset();
    }
    TestSupport::WriteFile(dir / "build.json", R"({"a": "1", "n": 5})");
    Engine::BuildSettings::Load(dir / "build.json");
    EXPECT_EQ(Engine::BuildSettings::Find("a"), "1");
    // The file holds n as a JSON number, but Find answers with text, so 5 comes back as "5".
    EXPECT_EQ(Engine::BuildSettings::Find("n"), "5");
    Engine::BuildSettings::Reset();
}

// A title's file adds keys and overrides the framework's values; a key only the framework holds
// is known still, and another title's file in place of the first leaves the framework's layer.
TEST(BuildSettings, ATitlesFileLaysOverTheFrameworksDefaults) {
    using Engine::BuildSettings;
    using Engine::SettingSource;
    // The expected values are read from the framework's own text instead of being repeated here,
    // so changing a default's value does not break this test.
    const boost::json::object framework = boost::json::parse(Engine::FrameworkDefaultsText()).as_object();
    // Checked first because at() throws on a missing key, which would end the test with a less
    // telling message.
    ASSERT_TRUE(framework.contains("web.timeout_ms") && framework.contains("web.connect_timeout_ms"));
    const std::string connect(framework.at("web.connect_timeout_ms").as_string());
    const std::string timeout(framework.at("web.timeout_ms").as_string());
    TestSupport::TempDir dir;
    Engine::Context context;
    // The first file overrides one framework key and adds one of its own; the second overrides
    // nothing, so any trace of the first shows after the switch.
    TestSupport::WriteFile(dir / "first.json", R"({"web.timeout_ms": "900", "title.own": "x"})");
    TestSupport::WriteFile(dir / "second.json", R"({"title.other": "y"})");

    BuildSettings::Load(dir / "first.json");
    EXPECT_EQ(BuildSettings::Find("web.timeout_ms"), "900");
    // An overridden key reports the title's file as its source, even though the framework holds
    // the same key; a key left alone reports FrameworkDefaults below.
    EXPECT_EQ(BuildSettings::SourceOf("web.timeout_ms"), SettingSource::Defaults);
    EXPECT_EQ(BuildSettings::Find("title.own"), "x");
    EXPECT_EQ(BuildSettings::Find("web.connect_timeout_ms"), connect);
    EXPECT_EQ(BuildSettings::SourceOf("web.connect_timeout_ms"), SettingSource::FrameworkDefaults);
    EXPECT_TRUE(BuildSettings::IsKnown("web.connect_timeout_ms"));
    EXPECT_FALSE(BuildSettings::IsKnown("title.nowhere"));

    BuildSettings::Load(dir / "second.json");
    // A second Load replaces the first title's layer and does not merge with it: title.own has no
    // value any more.
    EXPECT_EQ(BuildSettings::Find("title.own"), std::nullopt);
    EXPECT_EQ(BuildSettings::Find("title.other"), "y");
    // Back from "900" to the framework's value, which the first file had covered but not changed.
    EXPECT_EQ(BuildSettings::Find("web.timeout_ms"), timeout);
    BuildSettings::Reset();
}

} // namespace
