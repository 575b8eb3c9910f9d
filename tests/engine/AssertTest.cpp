/*
 * Swaps in a throwing assert handler to check what a failed TOVIK_ASSERT reports, then checks in a
 * death test that the default handler aborts.
 */
#include "engine/core/Assert.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(Assert, AHandlerSeesTheFailureAndMayThrowInsteadOfAborting) {
    std::string seen;
    auto previous = Engine::SetAssertHandler([&](const Engine::AssertFailure& f) {
        seen = std::string(f.message) + "|" + std::string(f.condition);
        throw std::logic_error("asserted");
    });
    int value = 1;
    TOVIK_ASSERT(value == 1, "never fires");
    EXPECT_TRUE(seen.empty());
    EXPECT_THROW(TOVIK_ASSERT(value == 2, "value must be two"), std::logic_error);
    EXPECT_EQ(seen, "value must be two|value == 2");
    // The handler captures seen by reference, so it must not stay installed after this test
    // returns.
    Engine::SetAssertHandler(std::move(previous));
}

TEST(AssertDeathTest, TheDefaultHandlerAbortsWithTheMessage) {
    EXPECT_DEATH(TOVIK_ASSERT(false, "a parent cycle"), "a parent cycle");
}

} // namespace
