#include "engine/core/LatestMailbox.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using Engine::LatestMailbox;

namespace {

TEST(LatestMailbox, TheLatestValueWinsAndReplacedBuffersBecomeSpares) {
    LatestMailbox<std::vector<int>> mailbox(2);
    EXPECT_FALSE(mailbox.TryTake());
    // Fresh values each time, so the spares would pile up without the bound.
    for (int i = 1; i <= 4; ++i) {
        mailbox.Post(std::vector<int>(100, i));
    }
    auto taken = mailbox.TryTake();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->front(), 4);
    EXPECT_FALSE(mailbox.TryTake()) << "a value is taken once";
    EXPECT_EQ(mailbox.ReplacedCount(), 3u);
    EXPECT_EQ(mailbox.SpareCount(), 2u) << "spares beyond the bound are freed";
}

TEST(LatestMailbox, RecycledBuffersComeBackWithTheirStorage) {
    LatestMailbox<std::vector<int>> mailbox(1);
    std::vector<int> first = mailbox.Acquire();
    first.resize(1000);
    const int* storage = first.data();
    mailbox.Post(std::move(first));
    mailbox.Recycle(std::move(*mailbox.TryTake()));
    std::vector<int> again = mailbox.Acquire();
    EXPECT_EQ(again.data(), storage);
    EXPECT_GE(again.capacity(), 1000u);
    // No spare left: a fresh value.
    EXPECT_TRUE(mailbox.Acquire().empty());
}

TEST(LatestMailbox, CloseWakesAWaitingConsumerAndDropsLaterPosts) {
    LatestMailbox<int> mailbox;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mailbox.Close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mailbox.WaitTake(std::chrono::seconds(30)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    closer.join();
    mailbox.Post(5);
    EXPECT_FALSE(mailbox.HasValue());
}

// A producer running flat out against a slow consumer: what arrives only ever moves forward,
// the last value always arrives, and the buffers in play stay few however many values pass.
TEST(LatestMailbox, AcrossThreadsValuesArriveInOrderTheLastOneAlwaysAndBuffersStayFew) {
    struct Buffer {
        int value = -1;
        std::vector<char> bytes;
    };
    LatestMailbox<Buffer> mailbox(2);
    constexpr int COUNT = 20000;
    std::thread producer([&] {
        for (int i = 0; i < COUNT; ++i) {
            Buffer buffer = mailbox.Acquire();
            buffer.value = i;
            buffer.bytes.resize(256);
            mailbox.Post(std::move(buffer));
        }
    });
    std::set<const char*> storages;
    int last = -1;
    int received = 0;
    bool ordered = true;
    while (last != COUNT - 1) {
        auto buffer = mailbox.WaitTake(std::chrono::seconds(10));
        ASSERT_TRUE(buffer) << "the last value never came";
        ordered = ordered && buffer->value > last;
        last = buffer->value;
        ++received;
        storages.insert(buffer->bytes.data());
        if (received % 7 == 0) {
            std::this_thread::yield();
        }
        mailbox.Recycle(std::move(*buffer));
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(mailbox.ReplacedCount() + received, std::uint64_t(COUNT));
    // A buffer freed past the bound may come back at a new address, so this counts loosely: far
    // fewer storages than values.
    EXPECT_LT(storages.size(), std::size_t(COUNT / 4));
}

} // namespace
