/*
 * Pins how spreadsheet rows are turned into typed records inside a config object. The header row
 * is matched to field names, each cell is converted by the type of its field, and the finished
 * list replaces the old one only if every cell could be read. The outcome reports either a change
 * count or the place of the failure, and an optional callback runs just on success, before the
 * replacement. The fixture structs are described with Boost.Describe so that their members can be
 * found by name. The last test covers a separate loader, which picks its columns by configured
 * game titles.
 */
#include "tools/GoogleSheetUtility.h"

#include "common/TestLog.h"
#include "services/notifications/NotificationData.h"
#include "services/analytics/AdjustAnalyticEventConfig.h"

#include <gtest/gtest.h>

using _TovikModules::CsvRows;
using _TovikModules::GoogleSheetUtility;
using _TovikModules::ImportOutcome;

namespace ImportFixture {

BOOST_DEFINE_ENUM_CLASS(Kind, Coin, Gem, BigChest)

struct Nested {
    int a = 5;
};
BOOST_DESCRIBE_STRUCT(Nested, (), (a))

struct Item {
    std::string name;
    // The -1 defaults here and below tell a field that was never touched from one set to 0 by an
    // empty cell.
    int count = -1;
    float cost = -1;
    bool flag = false;
    // Gem is not the first enumerator, so a kept default can be told from a reset to the zero
    // value.
    Kind kind = Kind::Gem;
    std::vector<int> values;
    std::vector<Kind> kinds;
    double ratio = -1;
    // Differs from Nested's own default of 5, so a reset to an empty Nested is visible as 7
    // turning into 5.
    Nested nested{7};
    int SkipCost = -1;
};
// Boost.Describe sees only the members named here; a new field has to be added to this list as
// well.
BOOST_DESCRIBE_STRUCT(Item, (), (name, count, cost, flag, kind, values, kinds, ratio, nested, SkipCost))

struct Asset {
    std::string title;
    // A list of plain strings placed ahead of the record lists: the importer must pass over it and
    // choose items.
    std::vector<std::string> tags;
    std::vector<Item> items;
    std::vector<Item> others;
};
BOOST_DESCRIBE_STRUCT(Asset, (), (title, tags, items, others))

struct NoRecords {
    std::vector<std::string> tags;
};
BOOST_DESCRIBE_STRUCT(NoRecords, (), (tags))

} // namespace ImportFixture

using namespace ImportFixture;

TEST(GoogleSheetUtility, RowsBecomeRecordsByHeaderName) {
    TestSupport::LogCapture log;
    Asset asset;
    asset.items = {Item{}};
    // The third row has text only under a header that matches no field, so it yields no record.
    // Two columns share the key "values" once their notes are removed, and together they fill one
    // vector in column order.
    CsvRows rows = {
        {"Name", " Skip Cost (note)", "Values (1)", "Values (2)", "FLAG", "Kind", "Ratio", "Nested",
         "Unmapped", "Count"},
        {"a", "7", "1", "2", "FALSE", "big chest", "0.25", "x", "", "3"},
        {" ", "", "", "", "", "", "", "", "text only here"},
        {"b", "", "", "9"},
    };
    size_t itemsSeenByCallback = 99;
    auto outcome = GoogleSheetUtility::ParseCSVToConfigAsset(
        rows, asset, "Shop", [&](bool ok) { itemsSeenByCallback = ok ? asset.items.size() : 0; });
    ASSERT_TRUE(outcome.Imported()) << outcome.error;
    EXPECT_EQ(rows.size(), 3u);         // the caller's rows lost the header
    EXPECT_EQ(itemsSeenByCallback, 1u); // the callback runs before the asset holds the new list
    ASSERT_EQ(asset.items.size(), 2u);

    const Item& a = asset.items[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.SkipCost, 7);
    EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
    // A bool cell is true when it holds text, whatever the text says, so "FALSE" sets the flag; an
    // empty cell clears it.
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(a.kind, Kind::BigChest);
    EXPECT_EQ(a.ratio, 0.25);
    EXPECT_EQ(a.nested.a, 5); // a type the reader does not know takes its empty value
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.cost, -1.0f); // no column

    // A short row reads its missing cells as empty; a blank enumeration cell leaves the default.
    const Item& b = asset.items[1];
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(b.SkipCost, 0);
    // The empty first "Values" cell still takes its place as 0, which keeps later elements at
    // their column's position.
    EXPECT_EQ(b.values, (std::vector<int>{0, 9}));
    EXPECT_FALSE(b.flag);
    EXPECT_EQ(b.kind, Kind::Gem);
    EXPECT_EQ(b.count, 0);
    EXPECT_TRUE(asset.others.empty());
    // One for the extra length (1 record before, 2 now) plus one for position 0, where the blank
    // Item became "a".
    EXPECT_EQ(outcome.changeCount, 2);
    EXPECT_TRUE(log.Contains("Shop Change Count: 2"));

    // The same sheet again changes nothing.
    CsvRows again = {{"Name", " Skip Cost (note)", "Values (1)", "Values (2)", "FLAG", "Kind", "Ratio",
                      "Nested", "Unmapped", "Count"},
                     {"a", "7", "1", "2", "FALSE", "big chest", "0.25", "x", "", "3"},
                     {"b", "", "", "9"}};
    EXPECT_EQ(GoogleSheetUtility::ParseCSVToConfigAsset(again, asset, "Shop").changeCount, 0);
    EXPECT_TRUE(log.Contains("Shop Change Count: 0"));
}

TEST(GoogleSheetUtility, ABadCellAbortsAndKeepsTheOldList) {
    TestSupport::LogCapture log;
    // Row numbers count the header as row 1, as the sheet shows them, so the record "b" at index 2
    // is reported as row 3. A cell of blanks alone is an error for a number, although an empty
    // cell reads as 0.
    const std::vector<std::pair<CsvRows, std::string>> cases = {
        {{{"name", "count"}, {"a", "1"}, {"b", "x1"}}, "row 3, column B (\"count\")"},
        {{{"name", "cost"}, {"a", "  "}}, "row 2, column B (\"cost\")"},
        {{{"kind", "name"}, {"Nope", "a"}}, "row 2, column A (\"kind\")"},
        {{{"kinds"}, {"Coin"}, {"Coins"}}, "row 3, column A (\"kinds\")"},
        {{{"count"}, {"99999999999"}}, "row 2, column A (\"count\")"},
        // Past Z the columns are named as in the sheet: AA, AB, ...
        {[] {
             // 26 unnamed columns fill A to Z, which puts "count" at index 26.
             CsvRows wide(2, std::vector<std::string>(26, ""));
             wide[0].push_back("count");
             wide[1].push_back("x");
             return wide;
         }(),
         "row 2, column AA (\"count\")"},
    };
    // Taken by value because the import removes the header from the rows it is given, and the
    // cases are const.
    for (auto [rows, where] : cases) {
        Asset asset;
        asset.items = {Item{}};
        bool called = false;
        auto outcome =
            GoogleSheetUtility::ParseCSVToConfigAsset(rows, asset, "Shop", [&](bool) { called = true; });
        EXPECT_EQ(outcome.status, ImportOutcome::Status::BadCell) << where;
        EXPECT_NE(outcome.error.find(where), std::string::npos) << outcome.error;
        EXPECT_FALSE(called);
        // The old list survives even where an earlier row was read without trouble, as in the
        // first case: records do not reach the asset one by one.
        EXPECT_EQ(asset.items.size(), 1u);
        EXPECT_EQ(asset.items[0].name, "");
    }
}

TEST(GoogleSheetUtility, ColumnNamesFollowTheSheet) {
    // The letters act as digits without a zero: 26 one-letter names take indexes 0 to 25, and 26 *
    // 26 two-letter names take 26 to 701, so 702 is the first with three.
    const std::vector<std::pair<size_t, std::string>> names = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, name] : names) {
        EXPECT_EQ(GoogleSheetUtility::ColumnName(index), name) << index;
    }
}

TEST(GoogleSheetUtility, ChoosesTheListFieldAndNeedsRows) {
    TestSupport::LogCapture log;
    Asset asset;
    CsvRows rows = {{"name"}, {"x"}};
    // The last argument overrides the default choice of list; the empty braces stand for no
    // callback.
    auto outcome = GoogleSheetUtility::ParseCSVToConfigAsset(
        rows, asset, "A", {}, GoogleSheetUtility::FindListField(asset, "others"));
    EXPECT_TRUE(outcome.Imported());
    EXPECT_TRUE(asset.items.empty());
    ASSERT_EQ(asset.others.size(), 1u);
    // A field that exists but does not hold records is answered with null, the same as no usable
    // list.
    EXPECT_EQ(GoogleSheetUtility::FindListField(asset, "tags"), nullptr);

    // Shared by both failing calls below and checked once after them, since neither may run its
    // callback.
    bool called = false;
    CsvRows none;
    EXPECT_EQ(
        GoogleSheetUtility::ParseCSVToConfigAsset(none, asset, "A", [&](bool) { called = true; }).status,
        ImportOutcome::Status::NoRows);
    NoRecords plain;
    CsvRows some = {{"tags"}, {"x"}};
    EXPECT_EQ(
        GoogleSheetUtility::ParseCSVToConfigAsset(some, plain, "B", [&](bool) { called = true; }).status,
        ImportOutcome::Status::NoListField);
    EXPECT_FALSE(called);
    EXPECT_TRUE(plain.tags.empty());
}

TEST(GoogleSheetUtility, SetFieldValueFollowsTheFieldType) {
    // Starts away from zero, so the 0 read from an empty cell is seen to be written.
    float f = 9;
    EXPECT_TRUE(GoogleSheetUtility::SetFieldValue("", f));
    EXPECT_EQ(f, 0);
    EXPECT_TRUE(GoogleSheetUtility::SetFieldValue(" -1.5e1 ", f));
    EXPECT_EQ(f, -15);
    int i = 9;
    EXPECT_TRUE(GoogleSheetUtility::SetFieldValue("+42", i));
    EXPECT_EQ(i, 42);
    EXPECT_THROW(GoogleSheetUtility::SetFieldValue("1.5", i), std::invalid_argument);
    EXPECT_THROW(GoogleSheetUtility::SetFieldValue(" ", i), std::invalid_argument);
    bool b = false;
    EXPECT_TRUE(GoogleSheetUtility::SetFieldValue("0", b));
    EXPECT_TRUE(b);
    Kind k = Kind::Coin;
    // False means that nothing was assigned: a blank enumeration cell is not an error, and the old
    // value stays. Text that names no enumerator is an error instead.
    EXPECT_FALSE(GoogleSheetUtility::SetFieldValue("", k));
    EXPECT_EQ(k, Kind::Coin);
    EXPECT_TRUE(GoogleSheetUtility::SetFieldValue(" Big Chest ", k));
    EXPECT_EQ(k, Kind::BigChest);
}

TEST(GoogleSheetUtility, CalculateChangeCountsLengthAndChangedPositions) {
    // The first three positions are compared and one differs; the fourth record adds one for
    // length, giving 2 in either direction.
    std::vector<Item> old(3), changed(4);
    changed[1].name = "other";
    EXPECT_EQ(GoogleSheetUtility::CalculateChange(&old, &changed), 2);
    EXPECT_EQ(GoogleSheetUtility::CalculateChange(&changed, &old), 2);
    // A null list counts as empty, so the result is the other list's length. The element type is
    // spelled out because nullptr carries none.
    EXPECT_EQ(GoogleSheetUtility::CalculateChange<Item>(nullptr, &old), 3);
    EXPECT_EQ(GoogleSheetUtility::CalculateChange<Item>(&changed, nullptr), 4);
    EXPECT_EQ(GoogleSheetUtility::CalculateChange(&old, &old), 0);
}

TEST(GoogleSheetUtility, HeadersLoseTheirFirstNoteAndSpaces) {
    // Only the first bracketed note with something in it is removed, so "x (1) (2)" keeps its
    // "(2)". Empty or unclosed brackets stay, then spaces and tabs go and letters become lower
    // case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Skip Cost (note)", "skipcost"},
        {"Values (2)", "values"},
        {"a()b", "a()b"},
        {"x (1) (2)", "x(2)"},
        {"a(b", "a(b"},
        {"\tName\t", "name"},
    };
    for (const auto& [header, key] : cases) {
        EXPECT_EQ(GoogleSheetUtility::NormalizeHeader(header), key) << header;
    }
    EXPECT_EQ(GoogleSheetUtility::ColumnName(0), "A");
    EXPECT_EQ(GoogleSheetUtility::ColumnName(27), "AB");
}

TEST(GoogleSheetUtility, NotificationTableImportsIntoItsRecordList) {
    TestSupport::LogCapture log;
    _TovikModules::NotificationData data;
    data.listMgs = {"Come back!"};
    // The second record has a blank message but is kept, because its other cells hold values.
    // "time type" reaches timeType through the normalized header.
    CsvRows rows = {{"message", "time", "time type"}, {"Hi", "1.5", "hour"}, {"", "2", "Day"}};
    auto outcome = GoogleSheetUtility::ParseCSVToConfigAsset(rows, data, "NotificationData");
    ASSERT_TRUE(outcome.Imported());
    EXPECT_EQ(data.listMgs, (std::vector<std::string>{"Come back!"}));
    ASSERT_EQ(data.listInfo.size(), 2u);
    EXPECT_EQ(data.listInfo[0].timeType, _TovikModules::NotificationTimeType::Hour);
    EXPECT_EQ(data.listInfo[1].time, 2.0f);
}

TEST(AdjustAnalyticEventConfig, LoadsIdentifiersByColumnTitle) {
    AdjustAnalyticEventConfig config;
    config.gameNameAndroid = "Game A";
    config.gameNameIos = "Game A iOS";
    // Leftover data that must be gone after loading: LoadData replaces the list and does not
    // append.
    config.listData = {{"stale", "x", "y"}};
    // The Android and iOS ids come from the columns titled "Game A" and "Game A iOS", wherever
    // they stand. Event names and ids are trimmed, and the row without an event name is dropped,
    // which leaves four of the five.
    config.LoadData({{"event", "Game B", "Game A", "Game A iOS"},
                     {" PlayLevel ", "b1", " a1 ", "i1"},
                     {"", "b2", "a2", "i2"},
                     {"GameOver", "b3", "a3"},
                     {"OnlyIos", "", "", "i4"},
                     {"PlayLevel", "", "a5"}});
    ASSERT_EQ(config.listData.size(), 4u);
    EXPECT_EQ(config.listData[0].gameEvent, "PlayLevel");
    EXPECT_EQ(config.listData[0].adjustAndroidEventId, "a1");
    EXPECT_EQ(config.listData[0].adjustIosEventId, "i1");
    EXPECT_EQ(config.listData[1].adjustIosEventId, "");
    // The dictionary here holds the Android ids. The later PlayLevel row wins, so "a5" replaces
    // "a1", and OnlyIos is left out because its Android id is blank.
    EXPECT_EQ(config.GetDictEvent(),
              (std::map<std::string, std::string>{{"PlayLevel", "a5"}, {"GameOver", "a3"}}));

    // A title that is not in the header does not stop the load; the records arrive with that
    // platform's id empty.
    config.gameNameIos = "missing";
    config.LoadData({{"event", "Game A"}, {"E", "a"}});
    EXPECT_EQ(config.listData.size(), 1u);
    EXPECT_EQ(config.listData[0].adjustIosEventId, "");
    // A table without even a header still clears what was loaded before.
    config.LoadData({});
    EXPECT_TRUE(config.listData.empty());
}
