/*
 * Checks the queue that carries work from other threads to the thread that drains it, either
 * directly through ExecutePending or as part of a host's Step. The tests cover order, actions
 * queued during a drain, actions that throw, and actions tied to an owner that may be gone by
 * then. Workers are joined before the drain, so the expected order is fixed and the vectors need
 * no lock.
 */
#include "EngineProbe.h"

#include "engine/core/MainThreadDispatcher.h"

#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(MainThreadDispatcher, RunsWorkFromOtherThreadsInOrderOnTheCallingThread) {
    Engine::MainThreadDispatcher::Clear();
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // The loop counter is captured by value because the action runs after the loop, and
            // the worker, have ended.
            Engine::MainThreadDispatcher::Enqueue([&seen, i] { seen.push_back(i); });
        }
    });
    worker.join();
    // An action queued while draining waits for the next drain.
    Engine::MainThreadDispatcher::Enqueue(
        [&] { Engine::MainThreadDispatcher::Enqueue([&] { seen.push_back(99); }); });
    // Four are the worker's three plus the outer action. The inner one it queues is left for the
    // second drain, which returns 1.
    EXPECT_EQ(Engine::MainThreadDispatcher::ExecutePending(), 4);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Engine::MainThreadDispatcher::ExecutePending(), 1);
    EXPECT_EQ(seen.back(), 99);
}

TEST(MainThreadDispatcher, AThrowingActionEndsOnlyItselfAndTheFrameGoesOn) {
    Engine::HeadlessHost host;
    std::vector<int> seen;
    Engine::MainThreadDispatcher::Enqueue([] { throw std::runtime_error("bad reply"); });
    // Queued behind the throwing action, so it runs only if the drain carries on past the
    // exception.
    Engine::MainThreadDispatcher::Enqueue([&] { seen.push_back(1); });
    EXPECT_NO_THROW(host.Step());
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_FALSE(Engine::World::Get().InFrame());
    EXPECT_TRUE(host.HasLog("bad reply"));
}

TEST(MainThreadDispatcher, AnActionWhoseOwnerIsGoneIsDropped) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "Kept", "components": [{"type": "Probe"}]},
                                         {"name": "Gone", "components": [{"type": "Probe"}]}]})");
    Engine::Ref<EngineTest::Probe> kept(host.Find("Kept")->GetComponent<EngineTest::Probe>());
    Engine::Ref<EngineTest::Probe> gone(host.Find("Gone")->GetComponent<EngineTest::Probe>());
    auto service = std::make_shared<int>(0);
    // An owner need not be an engine object: a weak pointer to shared data works as a token too.
    std::weak_ptr<void> serviceToken = service;
    std::vector<std::string> seen;
    // Tokens are taken on the main thread; the worker only queues.
    std::thread worker([&, keptToken = kept, goneToken = gone] {
        Engine::MainThreadDispatcher::Enqueue(keptToken, [&] { seen.push_back("kept"); });
        Engine::MainThreadDispatcher::Enqueue(goneToken, [&] { seen.push_back("gone"); });
        Engine::MainThreadDispatcher::Enqueue(serviceToken, [&] { seen.push_back("service"); });
        Engine::MainThreadDispatcher::Enqueue([&] { seen.push_back("ownerless"); });
    });
    worker.join();
    // Both owners end after their actions were queued and before the drain, so ownership has to be
    // judged when an action is about to run.
    Engine::DestroyImmediate(host.Find("Gone"));
    service.reset();
    host.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"kept", "ownerless"}));
    EXPECT_FALSE(Engine::MainThreadDispatcher::HasPending());
}
