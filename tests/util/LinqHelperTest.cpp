/*
 * Pins down the edge behaviour of the list helpers: stale result containers, empty input, early
 * stopping and the order of visits. Helpers that take a result parameter fill the caller's
 * container and hand back a reference to it or leave it changed, so the first test passes
 * containers that already hold data. The later tests use short literal lists whose expected values
 * can be worked out by hand.
 */
#include "util/LinqHelper.h"
#include "util/LocalizationWrapper.h"

#include <gtest/gtest.h>
#include <string>

using Tovik::Linq::LinqHelper;

TEST(LinqHelper, FilledContainersAreClearedFirstAndReused) {
    std::vector<int> items{1, 2, 3, 4};
    std::vector<int> results{99};
    EXPECT_EQ(&LinqHelper::Where(items, results, [](int v) { return v % 2 == 0; }), &results);
    EXPECT_EQ(results, (std::vector<int>{2, 4}));
    // The input passed as the result list is cleared before it is read.
    EXPECT_TRUE(LinqHelper::Where(items, items, [](int) { return true; }).empty());

    std::vector<std::string> names{"x"};
    LinqHelper::Select(std::vector<int>{1, 2}, names, [](int v) { return std::to_string(v * 10); });
    EXPECT_EQ(names, (std::vector<std::string>{"10", "20"}));

    std::unordered_map<int, std::string> byLength{{7, "old"}};
    LinqHelper::ToDictionary(std::vector<std::string>{"a", "bb"}, byLength,
                             [](const std::string& s) { return int(s.size()); });
    EXPECT_EQ(byLength, (std::unordered_map<int, std::string>{{1, "a"}, {2, "bb"}}));
    // The keys are 1, 1 and 2. The map is emptied, "a" goes in under 1, and "b" then throws on the
    // repeated key, so "cc" is never stored. One entry is left: a throw does not restore the old
    // contents.
    EXPECT_THROW(LinqHelper::ToDictionary(std::vector<std::string>{"a", "b", "cc"}, byLength,
                                          [](const std::string& s) { return int(s.size()); }),
                 std::invalid_argument);
    EXPECT_EQ(byLength.size(), 1u);
    EXPECT_EQ(LinqHelper::ToList(std::vector<int>{5, 6}), (std::vector<int>{5, 6}));
}

TEST(LinqHelper, SearchesAndFoldsOnEmptyAndFilledLists) {
    const std::vector<int> empty;
    // With no elements there is no counterexample, so the answer is true even for a predicate that
    // rejects everything.
    EXPECT_TRUE(LinqHelper::All(empty, [](int) { return false; }));
    EXPECT_FALSE(LinqHelper::Any(empty, [](int) { return true; }));
    EXPECT_EQ(LinqHelper::FindIndex(empty, [](int) { return true; }), -1);
    // No match gives the element type's default value, which for a pointer is null, whereas First
    // and Last throw.
    EXPECT_EQ(LinqHelper::Find(std::vector<const char*>{}, [](const char*) { return true; }), nullptr);
    EXPECT_THROW(LinqHelper::First(empty), std::out_of_range);
    EXPECT_THROW(LinqHelper::Last(empty), std::out_of_range);
    EXPECT_THROW(LinqHelper::Min(empty, [](int v) { return float(v); }), std::out_of_range);
    EXPECT_THROW(LinqHelper::Max(empty, [](int v) { return v; }), std::out_of_range);

    const std::vector<int> items{4, -2, 9, 3};
    int evaluated = 0;
    // 4 passes and -2 fails, so the walk stops after two calls.
    EXPECT_FALSE(LinqHelper::All(items, [&](int v) { return ++evaluated, v > 0; }));
    EXPECT_EQ(evaluated, 2);
    EXPECT_EQ(LinqHelper::Find(items, [](int v) { return v > 5; }), 9);
    // The result is the smallest key, -2 / 2 = -1, not the element that produced it.
    EXPECT_EQ(LinqHelper::Min(items, [](int v) { return float(v) / 2; }), -1.0f);
    EXPECT_EQ(LinqHelper::Max(items, [](int v) { return v; }), 9);
    EXPECT_EQ(LinqHelper::Sum(items, [](int v) { return float(v); }), 14.0f);
    // The fold starts from the given 100 and runs left to right: 96, 98, 89, 86.
    EXPECT_EQ(LinqHelper::Aggregate(items, 100, [](int acc, int v) { return acc - v; }), 86);
    EXPECT_EQ(LinqHelper::Last(items), 3);
}

TEST(LinqHelper, ForeachSeesItemsAddedWhileItWalks) {
    std::vector<int> items{3};
    std::vector<int> seen;
    // Visiting 3 appends 2, and visiting 2 appends 1. The append can reallocate the vector, so the
    // walk must not hold iterators or a length taken at the start.
    LinqHelper::Foreach(items, [&](int v) {
        seen.push_back(v);
        if (v > 1) {
            items.push_back(v - 1);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
}

TEST(LinqHelper, OrderBySortsInPlaceByRisingKey) {
    std::vector<int> items{3, 1, 2};
    EXPECT_EQ(&LinqHelper::OrderBy(items, [](int v) { return float(v); }), &items);
    EXPECT_EQ(items, (std::vector<int>{1, 2, 3}));

    // Equal keys: the exchange sort moves the first 2a behind 2b when 1 is swapped to the front.
    std::vector<std::string> tagged{"2a", "2b", "1"};
    // The keys are 2, 2 and 1, as the letter plays no part. A stable sort would give 1, 2a, 2b and
    // fail here.
    LinqHelper::OrderBy(tagged, [](const std::string& s) { return float(s[0] - '0'); });
    EXPECT_EQ(tagged, (std::vector<std::string>{"1", "2b", "2a"}));
}

TEST(LocalizationWrapper, PassesTextsThrough) {
    Tovik::LocalizationWrapper::ChangeLanguage("fr");
    EXPECT_EQ(Tovik::LocalizationWrapper::GetTranslation("Play"), "Play");
}
