/*
 * Checks that state reached through the static facades belongs to the current context. A new host
 * or context starts from defaults, a nested one hides the outer until it ends, and the outer state
 * then comes back unchanged. One helper leaves a mark in several facades and the other looks for
 * exactly those marks, so the two have to change together. The remaining tests cover reset hooks
 * around a context's life and the assertion that guards main-thread calls.
 */
#include "engine/core/Context.h"
#include "engine/core/Application.h"
#include "engine/core/Assert.h"
#include "engine/store/BuildSettings.h"
#include "engine/play/HeadlessHost.h"
#include "engine/input/Input.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// What one run leaves in every facade, so the next run can check it sees none of it.
void Dirty() {
    Engine::World::Get().CreateGameObject("Left");
    Engine::Time::SetTimeScale(3.0f);
    Engine::Input::SetKey(Engine::KeyCode::Space, true);
    Engine::Application::SetEditor(true);
    Engine::BuildSettings::Set("context.test", "dirty");
    Engine::MainThreadDispatcher::Enqueue([] {});
}

void ExpectClean() {
    EXPECT_EQ(Engine::World::Get().FindObjectByPath("Left"), nullptr);
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Engine::Input::GetKey(Engine::KeyCode::Space));
    EXPECT_FALSE(Engine::Application::IsEditor());
    EXPECT_FALSE(Engine::BuildSettings::Find("context.test").has_value());
    EXPECT_FALSE(Engine::MainThreadDispatcher::HasPending());
}

TEST(Context, EachHostStartsFreshAndANestedOneHidesTheOuterUntilItEnds) {
    {
        Engine::HeadlessHost first;
        // The host ends with these marks still in place, so the next one passes only if nothing
        // carries over.
        Dirty();
    }
    Engine::HeadlessHost outer;
    ExpectClean();
    Engine::Time::SetTimeScale(0.5f);
    Engine::GameObject& kept = Engine::World::Get().CreateGameObject("Outer");
    {
        Engine::Context inner;
        EXPECT_EQ(&Engine::Context::Current(), &inner);
        ExpectClean();
        Dirty();
    }
    EXPECT_EQ(&Engine::Context::Current(), &outer.GetContext());
    // 0.5 differs from both the default 1 and the inner 3, so this catches a reset as well as a
    // leak.
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    EXPECT_EQ(Engine::World::Get().FindObjectByPath("Outer"), &kept);
    EXPECT_EQ(Engine::World::Get().FindObjectByPath("Left"), nullptr);
}

TEST(Context, ResetHooksRunWhenAContextIsMadeAndAgainAfterItsWorldIsGone) {
    std::vector<std::string> seen;
    struct Watcher : Engine::Component {
        std::vector<std::string>* seen = nullptr;
        void OnDestroy() override { seen->push_back("OnDestroy"); }
    };
    int id = Engine::Context::AddResetHook([&] { seen.push_back("reset"); });
    {
        Engine::Context context;
        EXPECT_EQ(seen, std::vector<std::string>{"reset"});
        Engine::World::Get().CreateGameObject("W").AddComponent<Watcher>().seen = &seen;
    }
    // The hook captures a local by reference, so it must go before the test returns. The context
    // made next shows that a removed hook adds no further line.
    Engine::Context::RemoveResetHook(id);
    { Engine::Context unwatched; }
    EXPECT_EQ(seen, (std::vector<std::string>{"reset", "OnDestroy", "reset"}));
}

TEST(Context, MainThreadOnlyCallsAssertFromAnotherThread) {
    Engine::HeadlessHost host;
    std::string failed;
    auto previous = Engine::SetAssertHandler([&](const Engine::AssertFailure& f) {
        failed = std::string(f.message);
        // Throwing leaves Frame at the assertion, which is why the frame count is still 0 below.
        // The worker must catch it, since an exception that escapes a thread ends the process.
        throw std::logic_error("asserted");
    });
    std::thread worker([] {
        try {
            Engine::World::Get().Frame();
        } catch (const std::logic_error&) {
        }
        // Hand-off stays open to any thread.
        Engine::MainThreadDispatcher::Enqueue([] {});
    });
    // Joining first makes it sound to read the message without a lock.
    worker.join();
    Engine::SetAssertHandler(std::move(previous));
    EXPECT_EQ(failed, "World::Frame runs on the main thread only");
    EXPECT_TRUE(Engine::MainThreadDispatcher::HasPending());
    EXPECT_EQ(Engine::Time::FrameCount(), 0);
}

} // namespace
