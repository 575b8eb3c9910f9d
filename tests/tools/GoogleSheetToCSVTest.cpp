/*
 * Pins how sheet text becomes rows of cells, and how sheet links become ids and export addresses.
 * ParseCSV is run in both its forms, one returning new rows and one filling rows the caller keeps,
 * and each is compared with a regex-based reference reader, first on fixed cases and then on
 * generated text. On the address side, a link is split into a document id and an optional sheet
 * id, and the export address is built from such ids on a base taken from the settings.
 */
#include "tools/GoogleSheetToCSV.h"

#include "common/CsvRegexReader.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"

#include <gtest/gtest.h>
#include <random>

using _TovikModules::CsvRows;
using _TovikModules::GoogleSheetToCSV;

namespace {

struct CsvCase {
    const char* name;
    std::string text;
    bool skipFirstLine;
    CsvRows rows;
};

} // namespace

TEST(GoogleSheetToCSV, ParseCSVReadsTheTrickyCases) {
    // The first line sets the row width even when it is skipped: "a,b\n1,2,3" loses its third
    // cell. Short lines are not padded, so a row may have fewer cells than the header and must not
    // be indexed by the header's length.
    const std::vector<CsvCase> cases = {
        {"plain", "a,b\n1,2", false, {{"a", "b"}, {"1", "2"}}},
        {"skip header", "a,b\n1,2", true, {{"1", "2"}}},
        {"quoted comma and line break", "k,v\nx,\"one, two\nthree\"", true, {{"x", "one, two\nthree"}}},
        {"CR LF inside quotes is one line feed",
         "k,v\r\nx,\"l1\r\nl2\"\r\ny,z",
         true,
         {{"x", "l1\nl2"}, {"y", "z"}}},
        {"doubled quote becomes an apostrophe", "k,v\nx,\"it\"\"s\"", true, {{"x", "it's"}}},
        {"backslashes vanish", "k,v\nx,a\\b\\\\c", true, {{"x", "abc"}}},
        {"longer line cut to the header's width", "a,b\n1,2,3", true, {{"1", "2"}}},
        {"shorter line gives a shorter row", "a,b,c\n1", true, {{"1"}}},
        {"empty and trailing lines give one empty cell", "a\n\nb\n", false, {{"a"}, {""}, {"b"}, {""}}},
        {"LF CR is one separator, CR LF CR two", "a\n\rb\r\n\rc", false, {{"a"}, {"b"}, {""}, {"c"}}},
        {"lone CR inside quotes still cuts the row", "a,b\n\"x\ry\",z", true, {{"x"}, {"y", "z"}}},
        {"empty text", "", false, {{""}}},
        {"empty text, header skipped", "", true, {}},
        {"markers in the sheet decode too", "a\n<br><c>", true, {{"\n,"}}},
        {"unbalanced quote runs to the end", "a,b\n\"x,y\nz", true, {{"x,y\nz"}}},
        {"a dropped quote joins LF and CR into one break", "a\n\"\rb\"", false, {{"a"}, {"b"}}},
        {"inside quotes CR then quote then LF", "\"a\r\"\nb", false, {{"a"}, {"b"}}},
        {"empty quoted cell is an apostrophe", "a,b,c\n1,\"\",3", true, {{"1", "'", "3"}}},
    };
    // The reference is held to the same handwritten rows, which is what lets the generated test
    // below use it as the source of expected results.
    TestSupport::CsvRegexReader reference;
    // Rows kept from the case before are overwritten, never mixed in.
    CsvRows kept = {{"left", "over", "cells"}, {"from before"}, {"x"}, {"y"}, {"z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(GoogleSheetToCSV::ParseCSV(c.text, c.skipFirstLine), c.rows) << c.name;
        EXPECT_EQ(reference.Parse(c.text, c.skipFirstLine), c.rows) << c.name << " (reference)";
        GoogleSheetToCSV::ParseCSV(c.text, c.skipFirstLine, kept);
        EXPECT_EQ(kept, c.rows) << c.name << " (into kept rows)";
    }
}

TEST(GoogleSheetToCSV, ParseCSVAgreesWithTheRegexReaderOnGeneratedText) {
    // Small alphabets so quotes and separators meet often; the reader takes a one-pass road for text
    // without '<' or a backslash, and the cleaning road with them.
    const std::vector<std::string> alphabets = {"\"\",,\r\n\\<>brc a'", "\"\"\",,\r\r\n\n a'"};
    // The fixed seed makes a failing text come up again on the next run with the same standard
    // library.
    std::mt19937 gen(20240601);
    std::uniform_int_distribution<int> length(0, 40);
    TestSupport::CsvRegexReader reference;
    CsvRows kept;
    for (const std::string& alphabet : alphabets) {
        // Both bounds are inclusive, hence size() - 1. A character repeated in the alphabet is
        // picked more often: the second alphabet has three quotes among its twelve characters, so
        // one pick in four is a quote.
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            for (int n = length(gen); n > 0; --n) {
                text += alphabet[pick(gen)];
            }
            bool skip = (i % 2) == 1;
            const CsvRows expected = reference.Parse(text, skip);
            ASSERT_EQ(GoogleSheetToCSV::ParseCSV(text, skip), expected) << testing::PrintToString(text);
            // The same rows object serves all the generated texts, so cells left over from a
            // longer earlier result would show up here.
            GoogleSheetToCSV::ParseCSV(text, skip, kept);
            ASSERT_EQ(kept, expected) << testing::PrintToString(text) << " (into kept rows)";
        }
    }
}

TEST(GoogleSheetToCSV, CleanAndDecodeAreTheTwoStepsOfTheReader) {
    EXPECT_EQ(GoogleSheetToCSV::CleanReturnInCsvTexts("no quotes,\nhere"), "no quotes,\nhere");
    // Cleaning drops the quotes and turns the comma and line feed between them into the markers
    // <c> and <br>. The separators that remain are then real ones, and the text can be split
    // without tracking quotes.
    EXPECT_EQ(GoogleSheetToCSV::CleanReturnInCsvTexts("a,\"b,\nc\"\r\n"), "a,b<c><br>c\r\n");
    // Decoding runs on a cell after the split: it restores the markers to a line feed and a comma,
    // and removes leftover quotes and backslashes.
    EXPECT_EQ(GoogleSheetToCSV::DecodeSpecialCharsFromCSV("\"\"a\\<br>b<c>\""), "a\nb,");
    EXPECT_EQ(GoogleSheetToCSV::DecodeSpecialCharsFromCSV("\"\"\""), "");
}

TEST(GoogleSheetToCSV, LinksGiveDocumentAndSheetIds) {
    struct LinkCase {
        std::string url;
        std::string docId;
        std::optional<std::string> sheetId;
    };
    // A document id is the text between "/spreadsheets/d/" and the link's last "/", so a link that
    // ends right after the id gives an empty one. A missing sheet id is nullopt instead, and
    // repeated gid values are joined with a comma.
    const std::vector<LinkCase> cases = {
        {"https://host/spreadsheets/d/ID/edit#gid=42", "ID", "42"},
        {"https://host/spreadsheets/d/ID/edit?usp=sharing", "ID", std::nullopt},
        {"https://host/spreadsheets/d/ID/edit#x=1&gid=7&gid=8", "ID", "7,8"},
        // The fragment's '?' lands inside the earlier parameter's value.
        {"https://host/spreadsheets/d/ID/edit?a=1#gid=7", "ID", std::nullopt},
        {"https://host/other/ID/edit", "", std::nullopt},
        {"https://host/spreadsheets/d/ID", "", std::nullopt},
        // The id runs to the link's last "/".
        {"https://host/spreadsheets/d/ID/edit/more#gid=3", "ID/edit", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoogleSheetToCSV::GetDocId(c.url), c.docId) << c.url;
        EXPECT_EQ(GoogleSheetToCSV::GetSheetId(c.url), c.sheetId) << c.url;
    }
}

TEST(GoogleSheetToCSV, DecodeQueryParametersGroupsRepeatedNames) {
    using Map = std::map<std::string, std::string>;
    // Values of a repeated name are joined by commas in their order, ";" separates like "&", and a
    // name without "=" gets an empty value.
    EXPECT_EQ(GoogleSheetToCSV::DecodeQueryParameters("http://h/p?a=1&a=2;b"),
              (Map{{"a", "1,2"}, {"b", ""}}));
    EXPECT_EQ(GoogleSheetToCSV::DecodeQueryParameters("http://h/p"), Map{});
    // Extra "?" and empty segments are ignored. Later "=" signs stay in the value of x, while the
    // doubled "=" straight after y counts as one.
    EXPECT_EQ(GoogleSheetToCSV::DecodeQueryParameters("http://h/p??x=a=b=c&&;y==2"),
              (Map{{"x", "a=b=c"}, {"y", "2"}}));
    // A segment with no name is skipped rather than failing the whole address.
    EXPECT_EQ(GoogleSheetToCSV::DecodeQueryParameters("http://h/p?==&k=v"), (Map{{"k", "v"}}));
}

TEST(GoogleSheetToCSV, ExportAddressUsesTheServiceSetting) {
    Engine::Context context; // this test's clock and settings end with it, even when it fails
    // The setting has to be in place before the address is built. Its trailing slash is the only
    // one between host and path in the result.
    Engine::BuildSettings::Set(GoogleSheetToCSV::SERVICE_URL_SETTING, "https://sheets.test/");
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("x/spreadsheets/d/ID/edit#gid=42"),
              "https://sheets.test/spreadsheets/d/ID/export?format=csv&gid=42");
    // This form takes the two ids directly; an empty sheet id leaves the gid parameter out.
    EXPECT_EQ(GoogleSheetToCSV::ParseGoogleSheetUrl("ID", ""),
              "https://sheets.test/spreadsheets/d/ID/export?format=csv");
}
