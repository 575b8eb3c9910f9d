/*
 * Drives the JSON layer in both directions with a record that mixes scalars, enumerations,
 * optionals, nested structs, containers, a date and a raw JSON value. What is described to
 * Boost.Describe decides what is written and read, so the macros are part of the format. The tests
 * write with ToJson and read back with FromJson or ReadInto, then look at number text, defaults,
 * error paths and the repair of broken UTF-8. The last test takes the same types through the two
 * service classes, which differ in how they write an unset string member.
 */
#include "data/JsonConvert.h"
#include "data/JsonDotNetModule.h"
#include "data/VantelJsonModule.h"

#include "common/TestLog.h"

#include <boost/describe.hpp>
#include <gtest/gtest.h>

namespace JsonTest {

enum class Mode : int32_t { Off = 0, On = 1, Mix = 2 };
// Being described, this enumeration can be read by name, as in "Alpha", yet it is written as its
// number, 7 for Beta. Mode has no description and is read and written here as a number.
enum class Named { Alpha = 3, Beta = 7 };
BOOST_DESCRIBE_ENUM(Named, Alpha, Beta)

struct Inner {
    int count = 5;
    std::string label = "x";
};
BOOST_DESCRIBE_STRUCT(Inner, (), (count, label))

struct Base {
    int id = 0;
};
BOOST_DESCRIBE_STRUCT(Base, (), (id))

struct Record : Base {
    std::optional<std::string> name;
    bool flag = false;
    // 0.1 has no exact binary form, so this default shows whether a float is written as its own
    // shortest text, 0.1, or with the extra digits it gains when widened to double.
    float ratio = 0.1f;
    double precise = 0;
    Mode mode = Mode::Mix;
    Named named = Named::Beta;
    int64_t big = 0;
    uint8_t small = 0;
    Inner inner;
    std::vector<Inner> items;
    std::map<std::string, int> counts;
    Tovik::DateTime when;
    boost::json::value extra;
    // Left out of the description below, so it is neither written nor read, and it must still be
    // 42 after a read.
    int notDescribed = 42;
};
// The members of Base are written first, then these in the order listed. A field added to the
// struct is stored only once it is listed here too.
BOOST_DESCRIBE_STRUCT(Record, (Base),
                      (name, flag, ratio, precise, mode, named, big, small, inner, items, counts, when,
                       extra))

} // namespace JsonTest

using Tovik::JsonConvert;
using namespace JsonTest;

TEST(JsonConvert, WritesDescribedFieldsInOrderCompactly) {
    Record r;
    // The exact text pins order and spacing as well as values. A whole real keeps its ".0", an
    // unset optional becomes null, and both enumerations appear as numbers.
    EXPECT_EQ(JsonConvert::ToJson(r),
              "{\"id\":0,\"name\":null,\"flag\":false,\"ratio\":0.1,\"precise\":0.0,\"mode\":2,"
              "\"named\":7,\"big\":0,\"small\":0,\"inner\":{\"count\":5,\"label\":\"x\"},"
              "\"items\":[],\"counts\":{},\"when\":\"0001-01-01T00:00:00\",\"extra\":null}");

    r.id = -3;
    r.name = "a\"b\\c\n\x01";
    // The largest finite float, a double that needs its full digits and the smallest int64 would
    // each change if they passed through a narrower or rounded form.
    r.ratio = 3.4028235e38f;
    r.precise = 1.0 / 3;
    r.big = INT64_MIN;
    r.items = {{1, "one"}, {2, "two"}};
    r.counts = {{"b", 2}, {"a", 1}};
    r.when = Tovik::DateTime(2024, 2, 29, 23, 59, 58, 120, Tovik::DateTimeKind::Utc);
    r.extra = boost::json::parse(R"({"k":[1,true]})");
    std::string text = JsonConvert::ToJson(r);
    EXPECT_NE(text.find("\"name\":\"a\\\"b\\\\c\\n\\u0001\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"ratio\":3.4028235e+38"), std::string::npos) << text;
    EXPECT_NE(text.find("\"when\":\"2024-02-29T23:59:58.12Z\""), std::string::npos) << text;

    Record back = JsonConvert::FromJson<Record>(text);
    EXPECT_EQ(back.id, -3);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.ratio, r.ratio);
    EXPECT_EQ(back.precise, r.precise);
    EXPECT_EQ(back.big, INT64_MIN);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].label, "two");
    EXPECT_EQ(back.counts, r.counts);
    EXPECT_EQ(back.when, r.when);
    EXPECT_EQ(back.when.Kind(), Tovik::DateTimeKind::Utc);
    EXPECT_EQ(back.extra, r.extra);
    // Writing the copy again compares all described fields at once, including those not checked
    // one by one above.
    EXPECT_EQ(JsonConvert::ToJson(back), text);
}

TEST(JsonConvert, ShortestFloatTextRoundTrips) {
    // The list includes 16777216, or 2^24, beyond which a float can no longer hold every integer,
    // and 1.17549435e-38, the smallest normal float.
    for (float f : {0.1f, 1.0f, 30.0f, 1e-7f, 123456.79f, -0.0f, 16777216.0f, 1.17549435e-38f}) {
        Record r;
        r.ratio = f;
        Record back = JsonConvert::FromJson<Record>(JsonConvert::ToJson(r));
        EXPECT_EQ(back.ratio, f) << JsonConvert::ToJson(r);
    }
    EXPECT_EQ(JsonConvert::Serialize(JsonConvert::ToValue(30.0f)), "30.0");
    EXPECT_EQ(JsonConvert::Serialize(JsonConvert::ToValue(0.3f)), "0.3");
    // JSON has no literal for NaN, so it is written as a string, quotes included.
    EXPECT_EQ(JsonConvert::Serialize(JsonConvert::ToValue(std::numeric_limits<float>::quiet_NaN())),
              "\"NaN\"");
}

// Doubles at the far ends of the range, whose shortest text the JSON library alone reads an ulp off.
TEST(JsonConvert, ShortestDoubleTextReadsBackAsTheSameDouble) {
    for (double d : {5.409760742964738e+124, 1.3927926388013963e-143, -4.444444444444445e+85, 0.1, 1e308}) {
        Record r;
        r.precise = d;
        const std::string text = JsonConvert::ToJson(r);
        // The comparison is exact, because a tolerance would hide an error of one ulp.
        EXPECT_EQ(JsonConvert::FromJson<Record>(text).precise, d) << text;
    }
    // Past the range: the infinity the text stands for, as before.
    EXPECT_EQ(JsonConvert::Parse("1e400").as_double(), std::numeric_limits<double>::infinity());
    // A number that ends the text is only complete once the text is.
    EXPECT_EQ(JsonConvert::Parse("12").as_int64(), 12);
    EXPECT_EQ(JsonConvert::Parse("-4.444444444444445e+85").as_double(), -4.444444444444445e+85);
}

TEST(JsonConvert, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    Record r = JsonConvert::FromJson<Record>(
        R"({"flag":true,"unknown":[1,2],"inner":{"label":"y"},"mode":1,"named":"Alpha"})");
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.ratio, 0.1f);
    // Nested objects are filled member by member: the text gives only the label, so count keeps
    // its default of 5.
    EXPECT_EQ(r.inner.count, 5);
    EXPECT_EQ(r.inner.label, "y");
    EXPECT_EQ(r.mode, Mode::On);
    EXPECT_EQ(r.named, Named::Alpha);
    EXPECT_EQ(r.notDescribed, 42);

    // Reading over an existing value changes only what the text has.
    Record existing;
    existing.id = 9;
    // Null is accepted for a list and leaves it empty, whereas null for a plain number is an
    // error, as the ratio case in the next test shows. The integer 2 is accepted for a double.
    JsonConvert::ReadInto(boost::json::parse(R"({"name":"n","items":null,"precise":2})"), existing);
    EXPECT_EQ(existing.id, 9);
    EXPECT_EQ(existing.name, "n");
    EXPECT_EQ(existing.precise, 2.0);
    EXPECT_TRUE(existing.items.empty());
}

TEST(JsonConvert, WrongTypesFailNamingThePath) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A path starts at $ and grows by .member or [index], so a fault in the second item reads
    // $.items[1].count. The limits are those of the target type: 3000000000 is above the int32
    // maximum of 2147483647, and 256 is one past what a uint8_t holds.
    const Case cases[] = {
        {R"({"flag":1})", "$.flag: expected true or false, got an integer"},
        {R"({"id":"5"})", "$.id: expected an integer, got a string"},
        {R"({"id":1.5})", "$.id: expected an integer, got a real number"},
        {R"({"id":3000000000})", "$.id: expected an integer in range"},
        {R"({"small":256})", "$.small: expected an integer in range"},
        {R"({"small":256.0})", "$.small: expected an integer"},
        // 2^63 as a real: the largest int64 rounds up to it as a double.
        {R"({"big":9223372036854775808.0})", "$.big: expected an integer"},
        {R"({"name":7})", "$.name: expected a string, got an integer"},
        {R"({"ratio":null})", "$.ratio: expected a number, got null"},
        {R"({"items":[{"count":1},{"count":"2"}]})", "$.items[1].count: expected an integer, got a string"},
        {R"({"counts":{"a":true}})", "$.counts.a: expected an integer, got a boolean"},
        {R"({"inner":[]})", "$.inner: expected an object, got an array"},
        {R"({"when":"yesterday"})", "$.when: expected a date and time"},
        {R"({"named":"Gamma"})", "$.named: expected a name of the enumeration"},
        {R"([1])", "$: expected an object, got an array"},
    };
    for (const Case& c : cases) {
        try {
            JsonConvert::FromJson<Record>(c.text);
            // Reached only when the read raised nothing. An exception of another type is not
            // caught here and ends the test.
            ADD_FAILURE() << c.text << " was read";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
    // A whole number written as a real is that integer.
    EXPECT_EQ(JsonConvert::FromJson<Record>(R"({"id":4.0})").id, 4);
    // -2^63 is exactly representable as a double and is itself the smallest int64, so the lower
    // bound is inclusive while 2^63 above is refused.
    EXPECT_EQ(JsonConvert::FromJson<Record>(R"({"big":-9223372036854775808.0})").big, INT64_MIN);
    // This is 2^63 - 1024, the largest double below 2^63, and so the largest real that still fits.
    EXPECT_EQ(JsonConvert::FromJson<Record>(R"({"big":9223372036854774784.0})").big, 9223372036854774784);
}

TEST(JsonConvert, WritesOnlyValidUtf8SoWhatItWritesReadsBack) {
    // Has to exist before ToJson runs, since the warnings are logged while the text is being
    // written.
    TestSupport::LogCapture log;
    // The name below is joined from pieces because a hex escape takes in every hex digit that
    // follows it: "\xC3" directly followed by "b" would be read as one longer escape.
    Record r;
    // Truncated, stray continuation, overlong, surrogate, past U+10FFFF; valid text around them stays.
    r.name =
        std::string("a\xC3") + "b\x80" + "c\xC0\xAF" + "d\xED\xA0\x80" + "e\xF4\x90\x80\x80" + "\xE2\x82";
    r.items = {{1, "fine \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}, {2, "bad\xFF"}};
    r.counts = {{"k\xFE", 1}};
    std::string text = JsonConvert::ToJson(r);
    Record back = JsonConvert::FromJson<Record>(text);
    const std::string FFFD = "\xEF\xBF\xBD";
    // A sequence that is valid but cut short becomes one U+FFFD, while bytes that cannot form a
    // character are replaced one by one: C0 AF gives two and ED A0 80 gives three. The five after
    // "e" are four for F4 90 80 80 and one for the cut-off E2 82 at the end.
    EXPECT_EQ(back.name, "a" + FFFD + "b" + FFFD + "c" + FFFD + FFFD + "d" + FFFD + FFFD + FFFD + "e" + FFFD +
                             FFFD + FFFD + FFFD + FFFD);
    EXPECT_EQ(back.items[0].label, r.items[0].label);
    EXPECT_EQ(back.items[1].label, "bad" + FFFD);
    EXPECT_EQ(back.counts.begin()->first, "k" + FFFD);

    std::vector<std::string> warnings;
    for (const auto& line : log.Lines()) {
        if (line.type == Engine::LogType::Warning) {
            warnings.push_back(line.message);
        }
    }
    // One warning for each broken string, however many bytes were replaced in it, in the order of
    // writing. A broken map key is reported under the path of the map.
    const std::vector<std::string> expected = {
        "JSON: $.name: text is not valid UTF-8; broken bytes written as U+FFFD",
        "JSON: $.items[1].label: text is not valid UTF-8; broken bytes written as U+FFFD",
        "JSON: $.counts: text is not valid UTF-8; broken bytes written as U+FFFD",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(JsonConvert, BadTextFailsWithTheReadersError) {
    // Empty text, an unclosed object, a trailing comma, text after a complete value and a literal
    // cut short.
    for (const char* text : {"", "{", "{\"id\":1,}", "{\"id\":1} x", "nul"}) {
        EXPECT_THROW(JsonConvert::Parse(text), std::invalid_argument) << text;
    }
}

TEST(JsonServices, EmptyTextReadsAsNoValueAndTreesComeBack) {
    Tovik::JsonDotNetModule json;
    // The service returns an optional and treats empty text like null, whereas JsonConvert::Parse
    // throws on empty text. Malformed text throws in both.
    EXPECT_FALSE(json.FromJson<Record>("").has_value());
    EXPECT_FALSE(json.FromJson<Record>("null").has_value());
    EXPECT_THROW(json.FromJson<Record>("{oops"), std::invalid_argument);
    EXPECT_EQ(json.FromJson<Inner>(R"({"count":2})")->count, 2);

    boost::json::object tree = json.ToJObject(R"({"a":{"b":[1,2.5,"c"]}})");
    EXPECT_EQ(tree.at("a").at("b").at(1).as_double(), 2.5);
    // Valid JSON is not enough here, as the root has to be an object.
    EXPECT_THROW(json.ToJObject("[1]"), std::invalid_argument);

    Tovik::VantelJsonModule vantel;
    Inner inner;
    EXPECT_EQ(vantel.ToJson(inner), json.ToJson(inner));
    EXPECT_EQ(vantel.ToJson(std::optional<std::string>()), "null");
    Record r;
    // As a member of a record the unset string is written as "", although the same optional on its
    // own gives null in the check above.
    EXPECT_NE(vantel.ToJson(r).find("\"name\":\"\""), std::string::npos);
}
