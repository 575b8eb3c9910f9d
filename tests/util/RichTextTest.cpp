/*
 * Checks how chained calls wrap text in rich-text tags, on plain strings and on a builder that
 * collects tags for reuse.
 */
#include "util/RichTextExtensions.h"

#include <gtest/gtest.h>

using namespace Tovik::StringFormatter;

TEST(RichText, TagsNestInTheOrderApplied) {
    // Bold runs first and ends up outermost: each later tag goes directly around the text, inside
    // the earlier ones.
    EXPECT_EQ(std::string(Size(Red(Bold("abc")), 40)), "<b><color=red><size=40>abc</size></color></b>");
    EXPECT_EQ(std::string(Italic(Italic("x"))), "<i><i>x</i></i>");
    EXPECT_EQ(std::string(Color("x", "")), "<color=>x</color>");
    EXPECT_EQ(std::string(Size("x", -3)), "<size=-3>x</size>");
    EXPECT_EQ(std::string(DarkBlue(Yellow("x"))), "<color=yellow><color=darkblue>x</color></color>");
}

TEST(RichText, BuilderIsChangedInPlaceAndReusableAsATemplate) {
    FormattedStringBuilder empty;
    EXPECT_EQ(empty.ToString(), "");
    EXPECT_EQ(FormattedStringBuilder("plain").ToString(), "plain");

    FormattedStringBuilder b = std::string("abc");
    FormattedStringBuilder& same = Green(Bold(b));
    EXPECT_EQ(&same, &b);
    EXPECT_EQ(b.String(), "abc");
    EXPECT_EQ(b.ToString(), "<b><color=green>abc</color></b>");
    // Building the text does not use up the collected tags.
    EXPECT_EQ(b.ToString(), b.ToString());
    EXPECT_EQ(b.Apply("other"), "<b><color=green>other</color></b>");
}
