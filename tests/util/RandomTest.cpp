/*
 * Checks the random helpers by fixed seeds and repeated draws: equal seeds must repeat the same
 * values, and many draws must stay in range and, where a set collects them, reach each expected
 * value. RandomPro objects carry their own state, while RandomUtils draws from a sequence shared
 * between calls, so there the order of calls matters. The closing tests cover picking an index by
 * weight or exclusion, then rounding and clamping.
 */
#include "engine/core/Random.h"
#include "util/MathHelper.h"
#include "util/RandomHelper.h"
#include "util/RandomPro.h"
#include "util/RandomUtils.h"

#include <gtest/gtest.h>
#include <set>

TEST(RandomPro, SameSeedRepeatsAndRangesKeepTheirEnds) {
    Tovik::RandomPro a(7), b(7);
    std::set<int> fromTo, range;
    for (int i = 0; i < 400; ++i) {
        int x = a.RangeFromTo(1, 3);
        ASSERT_EQ(x, b.RangeFromTo(1, 3));
        fromTo.insert(x);
        range.insert(a.Range(1, 3));
        // The result is dropped, but the draw keeps b level with a; without it the next comparison
        // would fail.
        b.Range(1, 3);
        float f = a.Range(-2.0f, 2.0f);
        ASSERT_EQ(f, b.Range(-2.0f, 2.0f));
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
    }
    // RangeFromTo can return its upper end, while the integer Range stops one short of it.
    EXPECT_EQ(fromTo, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(range, (std::set<int>{1, 2}));
    // An inclusive upper end at the largest int must not be turned into an exclusive one by adding
    // 1 in 32 bits, which would overflow.
    EXPECT_EQ(a.RangeFromTo(INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_THROW(a.Range(3, 1), std::out_of_range);

    std::vector<int> empty;
    EXPECT_THROW(a.Sample(empty), std::out_of_range);
}

TEST(RandomPro, ShuffleIsAPermutationRepeatedBySeed) {
    std::vector<int> x{1, 2, 3, 4, 5, 6, 7, 8}, y = x;
    Tovik::RandomPro(3).Shuffle(x);
    Tovik::RandomPro(3).Shuffle(y);
    EXPECT_EQ(x, y);
    // Holds for this seed; a shuffle may in principle return the input order, once in 8! = 40320
    // orderings.
    EXPECT_NE(x, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Sorting back to 1 to 8 shows that no element was lost or doubled.
    std::sort(x.begin(), x.end());
    EXPECT_EQ(x, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(RandomPro, InsideUnitSphereFillsTheCubeNotTheBall) {
    Tovik::RandomPro r(11);
    bool outsideBall = false;
    for (int i = 0; i < 200; ++i) {
        Engine::Vector3 p = r.InsideUnitSphere();
        ASSERT_TRUE(p.x >= -1 && p.x <= 1 && p.y >= -1 && p.y <= 1 && p.z >= -1 && p.z <= 1);
        // A corner of the cube lies about 1.73 from the centre, and the ball fills only about 52%
        // of the cube, so 200 points include some outside it.
        outsideBall = outsideBall || p.Magnitude() > 1;
    }
    EXPECT_TRUE(outsideBall);
}

TEST(RandomUtils, SeededSampleRestartsTheSharedSequence) {
    std::vector<int> list{10, 20, 30, 40, 50};
    int first = RandomUtils::SampleWithSeed(list, 5);
    std::vector<int> shuffled{1, 2, 3, 4, 5, 6};
    RandomUtils::Shuffle(shuffled);
    // This call is both a check and a reseed: it puts the shared sequence back where it stood
    // before the first shuffle, so the second shuffle must match it.
    EXPECT_EQ(RandomUtils::SampleWithSeed(list, 5), first);
    std::vector<int> again{1, 2, 3, 4, 5, 6};
    RandomUtils::Shuffle(again);
    EXPECT_EQ(again, shuffled);

    std::vector<int> empty;
    EXPECT_THROW(RandomUtils::Sample(empty), std::out_of_range);
    EXPECT_THROW(RandomUtils::SampleWithSeed(empty, 1), std::out_of_range);
}

TEST(RandomUtils, WeightRandomSkipsZeroWeightsAndFallsBackToZero) {
    Engine::Random::InitState(1);
    // With no positive weight to choose from, the result is index 0, even for an empty list where
    // that index does not exist.
    EXPECT_EQ(RandomUtils::WeightRandom({0, 0, 0}), 0);
    EXPECT_EQ(RandomUtils::WeightRandom({}), 0);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        seen.insert(RandomUtils::WeightRandom({1, 0, 1}));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 2}));
}

TEST(RandomHelper, SeededRangeIsStableAndPointsStayInTheirBoxes) {
    int first = RandomHelper::RangeWithSeed(42, 0, 100);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RandomHelper::RangeWithSeed(42, 0, 100), first);
    }
    Engine::Random::InitState(2);
    // The second vector holds half sizes: x spans 10 ± 1, y spans 0 ± 2, and a z of 0 pins the
    // points to -5.
    Tovik::Bounds box{{10, 0, -5}, {1, 2, 0}};
    for (int i = 0; i < 100; ++i) {
        Engine::Vector3 p = RandomHelper::RandomPointInBounds(box);
        ASSERT_TRUE(p.x >= 9 && p.x <= 11 && p.y >= -2 && p.y <= 2 && p.z == -5);
        // A box of size 2 centred at (1, 0, 0), scaled by 3 and moved by (100, 0, 0).
        Engine::Vector3 w =
            RandomHelper::GetRandomPointInsideCollider({2, 2, 2}, {1, 0, 0}, [](Engine::Vector3 local) {
                return local * 3 + Engine::Vector3(100, 0, 0);
            });
        // Local x runs from 0 to 2, which becomes 0 to 6 when scaled and 100 to 106 when moved; y
        // runs from -1 to 1 and becomes -3 to 3.
        ASSERT_TRUE(w.x >= 100 && w.x <= 106 && w.y >= -3 && w.y <= 3);
    }
}

TEST(MathHelper, PicksByRatioAndWithoutRepetition) {
    MathHelper::SetRandomSeed(3);
    std::set<int> uniform;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(MathHelper::GetRandomIndexByRatioList(std::vector<int>{0, 5}, 2), 1);
        // A negative ratio counts as no chance, like zero, leaving index 2.
        ASSERT_EQ(MathHelper::GetRandomIndexByRatioList(std::vector<float>{-1, 0, 2.5f}, 3), 2);
        ASSERT_EQ(MathHelper::GetRandomIndexByList({0, 2}, 3), 1);
        ASSERT_EQ(MathHelper::GetRandomIndexByList({0, 1}, 3), 2); // the last index is free too
        // Without ratios the pick is even over the given count.
        uniform.insert(MathHelper::GetRandomIndexByRatioList(std::span<const int>{}, 4));
    }
    EXPECT_EQ(uniform, (std::set<int>{0, 1, 2, 3}));
    // Both indexes are excluded, so nothing is left to pick.
    EXPECT_THROW(MathHelper::GetRandomIndexByList({0, 1}, 2), std::out_of_range);
}

TEST(MathHelper, RoundingAndClamping) {
    // Positive halves go up, so 2.5 gives 3, but the negative halves here land on the even
    // neighbour: -2.5 and -1.5 both give -2.
    const std::vector<std::pair<float, int>> rounding = {{2.5f, 3},  {3.5f, 4},   {2.4f, 2},
                                                         {2.6f, 3},  {-2.5f, -2}, {-1.5f, -2},
                                                         {-0.5f, 0}, {-2.6f, -3}, {0.0f, 0}};
    for (auto [f, expected] : rounding) {
        EXPECT_EQ(MathHelper::RoundCeilToInt(f), expected) << f;
    }
    // A small positive value is lifted to 1 instead of rounding to 0, yet negative input can still
    // give a negative result.
    EXPECT_EQ(MathHelper::RoundCeilToIntGreaterZero(0.4f), 1);
    EXPECT_EQ(MathHelper::RoundCeilToIntGreaterZero(-0.6f), -1);
    // Values beyond the int range saturate; a bare cast would be undefined.
    EXPECT_EQ(MathHelper::RoundCeilToInt(1e20f), INT32_MAX);
    // When the limits are reversed, the upper one wins.
    EXPECT_EQ(MathHelper::ClampInt(5, 10, 0), 0);
    EXPECT_EQ(MathHelper::ClampInt(-5, 0, 10), 0);
    EXPECT_EQ(MathHelper::MultiplyVector({1, 2, 3}, {2, 3, 4}), Engine::Vector3(2, 6, 12));
    EXPECT_EQ(MathHelper::DivideVector({2, 6, 12}, {2, 3, 4}), Engine::Vector3(1, 2, 3));
}
