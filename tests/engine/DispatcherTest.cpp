#include "engine/MainThreadDispatcher.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(MainThreadDispatcher, RunsWorkFromOtherThreadsInOrderOnTheCallingThread) {
    Engine::MainThreadDispatcher::Clear();
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            Engine::MainThreadDispatcher::Enqueue([&seen, i] { seen.push_back(i); });
        }
    });
    worker.join();
    // An action queued while draining waits for the next drain.
    Engine::MainThreadDispatcher::Enqueue(
        [&] { Engine::MainThreadDispatcher::Enqueue([&] { seen.push_back(99); }); });
    EXPECT_EQ(Engine::MainThreadDispatcher::ExecutePending(), 4);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Engine::MainThreadDispatcher::ExecutePending(), 1);
    EXPECT_EQ(seen.back(), 99);
}
