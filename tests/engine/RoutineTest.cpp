/*
 * Checks how coroutines started on a Probe component run: when the different waits resume, what
 * ends a routine for good and what becomes of the memory it holds. A test loads a small scene into
 * a HeadlessHost, starts a routine, steps frames and reads what the routine left behind, such as a
 * frame number, a tick count or a line in a list. A body runs at once up to its first wait, before
 * a frame is stepped. Journal and the probes' state outlive a host, so ResetProbes comes before
 * the scene is loaded. Custom waits go through TicketWait, whose Ticket the test keeps in order to
 * finish the wait or count its polls and cancels.
 */
#include "EngineProbe.h"

#include "engine/play/HeadlessHost.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

using EngineTest::Journal;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

// firedAt receives the frame the wait ended in and keeps its starting 0 if the wait never ends.
// The routine outlives the call that makes it, so the target must live for as long as the routine
// may still resume.
Engine::Routine FireAfter(double seconds, bool realtime, int64_t* firedAt) {
    if (realtime) {
        co_await Engine::WaitRealtime{seconds};
    } else {
        co_await Engine::WaitSeconds{seconds};
    }
    *firedAt = Engine::Time::FrameCount();
}

// The flag comes as a pointer so that the condition sees the test's later change; a bool passed by
// value would stay false in the coroutine's frame.
Engine::Routine Waits(const bool* flag) {
    Journal().push_back("R.begin@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::NextFrame{};
    Journal().push_back("R.next@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::EndOfFrame{};
    Journal().push_back("R.end@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::WaitUntil{[flag] {
        return *flag;
    }};
    Journal().push_back("R.until@" + std::to_string(Engine::Time::FrameCount()));
}

// Ticks once a frame; stops itself after `stopAfter` ticks when asked to.
Engine::Routine Ticker(Probe* self, int* ticks, const Engine::RoutineId* selfId, int stopAfter) {
    // The tick comes before the wait, so StartCoroutine alone gives the first one and each step
    // adds one more.
    for (;;) {
        ++*ticks;
        if (stopAfter > 0 && *ticks == stopAfter) {
            // The id is read through a pointer because it is known only once StartCoroutine has
            // returned; a stopAfter of 1 would read it during that call, too early. After the stop
            // the body still runs on to co_await, so its frame has to last until there.
            self->StopCoroutine(*selfId);
        }
        co_await Engine::NextFrame{};
    }
}

// A timed wait ends on the first frame whose clock has reached the due time. With frames of 0.25 s
// from 0, a wait of 0.7 ends at 0.75 in frame 3 and one of 0.8 at 1.0 in frame 4. At half speed a
// frame adds 0.125 of game time, so 1.0 takes 8 frames, while 0.8 of real time still ends in frame
// 4.
TEST(Routines, TimedWaitsFireOnTheFrameTheirTimeIsReached) {
    struct Case {
        const char* what;
        bool realtime;
        float scale;
        double seconds;
        int64_t frame; // 0: never within 20 frames of 0.25 s
    };
    const Case cases[] = {
        {"scaled, due on a frame's stamp", false, 1.0f, 1.0, 4},
        {"scaled, just before a stamp", false, 1.0f, 0.7, 3},
        {"scaled, just after a stamp", false, 1.0f, 0.8, 4},
        {"scaled at half speed", false, 0.5f, 1.0, 8},
        {"scaled stands still at time scale 0", false, 0.0f, 0.1, 0},
        {"real time ignores the time scale", true, 0.0f, 1.0, 4},
        {"real time at half speed", true, 0.5f, 0.8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Engine::Time::SetTimeScale(c.scale);
        int64_t firedAt = 0;
        host.Find("P")->GetComponent<Probe>()->StartCoroutine(FireAfter(c.seconds, c.realtime, &firedAt));
        host.Step(20, 0.25);
        EXPECT_EQ(firedAt, c.frame);
        // A routine whose body has ended is no longer counted; at time scale 0 it is still there,
        // waiting.
        EXPECT_EQ(Engine::World::Get().RoutineCount(), c.frame ? 0u : 1u);
    }
}

// NextFrame and WaitUntil resume between Update and LateUpdate, EndOfFrame after OnGUI. That is
// how a single frame can hold both R.next@1 and R.end@1.
TEST(Routines, FrameWaitsResumeAtTheirPointOfTheFrame) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    bool flag = false;
    host.Find("P")->GetComponent<Probe>()->StartCoroutine(Waits(&flag));
    EXPECT_EQ(Journal().back(), "R.begin@0") << "runs at once up to its first wait";
    host.Step(2);
    // The flag was false throughout frame 2, so that frame has no routine line in the expected
    // list. Set here, it is first seen in frame 3.
    flag = true;
    host.Step(2);
    Strings seen;
    for (const auto& line : Journal()) {
        if (line.starts_with("R.") || line == "P.Update" || line == "P.LateUpdate" || line == "P.OnGUI") {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, (Strings{"R.begin@0",                                                  //
                             "P.Update", "R.next@1", "P.LateUpdate", "P.OnGUI", "R.end@1", //
                             "P.Update", "P.LateUpdate", "P.OnGUI",                        //
                             "P.Update", "R.until@3", "P.LateUpdate", "P.OnGUI",           //
                             "P.Update", "P.LateUpdate", "P.OnGUI"}));
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
}

// A stop has to be final and not a pause: whatever was switched off is switched on again, and
// three more frames must add no tick. The usual count of 2 is one tick from the start and one from
// the first step.
TEST(Routines, StopForGoodWhenStoppedSwitchedOffOrDestroyed) {
    struct Case {
        const char* what;
        int stopAfter; // the routine stops itself after this many ticks
        // Left empty for the routine that stops itself; the loop skips a stop or an after that is
        // not set.
        std::function<void(Engine::HeadlessHost&, Probe&, Engine::RoutineId)> stop;
        std::function<void(Engine::HeadlessHost&)> after; // switches things back on
        int ticks = 2;
    };
    auto reactivate = [](Engine::HeadlessHost& h) {
        h.Find("Parent")->SetActive(true);
        h.Find("Parent/P")->SetActive(true);
    };
    const Case cases[] = {
        {"StopCoroutine", 0, [](auto&, Probe& p, Engine::RoutineId id) { p.StopCoroutine(id); }, {}},
        {"StopAllCoroutines", 0, [](auto&, Probe& p, Engine::RoutineId) { p.StopAllCoroutines(); }, {}},
        {"StopCoroutine from inside itself", 2, {}, {}},
        {"its object switched off", 0,
         [](auto&, Probe& p, Engine::RoutineId) { p.gameObject().SetActive(false); }, reactivate},
        {"its parent switched off", 0,
         [](auto& h, Probe&, Engine::RoutineId) { h.Find("Parent")->SetActive(false); }, reactivate},
        {"its object destroyed (at the frame's end, after one more tick)",
         0,
         [](auto&, Probe& p, Engine::RoutineId) { Engine::Destroy(p.GetGameObject()); },
         {},
         3},
        {"its component destroyed at once",
         0,
         [](auto&, Probe& p, Engine::RoutineId) { Engine::DestroyImmediate(&p); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "Parent", "children": [
            {"name": "P", "components": [{"type": "Probe"}]}]}]})");
        Probe& probe = *host.Find("Parent/P")->GetComponent<Probe>();
        int ticks = 0;
        Engine::RoutineId id;
        // Ticker gets the address of id before id is assigned. That works because it is first read
        // on tick 2, in the step below.
        id = probe.StartCoroutine(Ticker(&probe, &ticks, &id, c.stopAfter));
        ASSERT_TRUE(id);
        host.Step();
        EXPECT_EQ(ticks, 2);
        if (c.stop) {
            c.stop(host, probe, id);
        }
        // Destroy takes effect only at the end of this frame, so that case ticks once more here
        // and reaches 3, while the others stay at 2.
        host.Step();
        if (c.after) {
            c.after(host);
        }
        host.Step(3);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
    }
}

// The predicate is taken by value, so the routine's frame holds the condition; a condition that
// stops the routine is ending its own owner.
Engine::Routine WaitsOn(std::function<bool()> predicate, bool* resumed) {
    co_await Engine::WaitUntil{predicate};
    *resumed = true;
}

// The stop comes from within the poll. The condition still answers true afterwards, and that
// answer must be disregarded: resumed stays false and the routine count drops to 0.
TEST(Routines, AWaitConditionThatStopsItsOwnRoutineEndsIt) {
    const std::pair<const char*, std::function<void(Probe&)>> cases[] = {
        {"StopAllCoroutines",
         [](Probe& p) {
             p.StopAllCoroutines();
         }},
        {"its object switched off",
         [](Probe& p) {
             p.gameObject().SetActive(false);
         }},
        {"its component destroyed at once",
         [](Probe& p) {
             Engine::DestroyImmediate(&p);
         }},
    };
    for (const auto& [what, stop] : cases) {
        SCOPED_TRACE(what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Probe& probe = *host.Find("P")->GetComponent<Probe>();
        bool resumed = false;
        // The lambda takes its own copy of stop, so it does not depend on the loop's binding.
        // After stop(probe) it touches no capture again, which matters in the last case, where the
        // probe is already destroyed.
        auto predicate = [&probe, stop = stop] {
            stop(probe);
            return true;
        };
        ASSERT_TRUE(probe.StartCoroutine(WaitsOn(predicate, &resumed)));
        host.Step(2);
        EXPECT_FALSE(resumed);
        EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
    }
}

// Calling Ticker only creates the routine; its body first runs inside StartCoroutine. Zero ticks
// therefore show that a refused start does not even run up to the first wait, and the id it
// returns tests false.
TEST(Routines, CannotStartOnAnInactiveObject) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(
        R"({"objects": [{"name": "P", "active": false, "components": [{"type": "Probe"}]}]})");
    int ticks = 0;
    Engine::RoutineId none;
    Probe& probe = *host.Find("P")->GetComponent<Probe>();
    EXPECT_FALSE(probe.StartCoroutine(Ticker(&probe, &ticks, &none, 0)));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(host.HasLog("Coroutine couldn't be started because the game object 'P' is inactive!"));
}

} // namespace

// ---- the awaiter protocol --------------------------------------------------------------------

namespace {

// Counts live instances, so a test sees that a stopped routine's frame freed what it held.
struct Tracked {
    static inline int live = 0;
    std::string payload = std::string(64, 't'); // heap memory: a double free or a leak shows in ASan
    Tracked() { ++live; }
    // Declaring a copy constructor leaves the class without an implicit move, so a move copies and
    // is counted as well. Live returns to 0 only when the last copy is gone.
    Tracked(const Tracked& other) : payload(other.payload) { ++live; }
    ~Tracked() { --live; }
};

// What a test's custom wait waits for; the test completes it, or sees it cancelled.
struct Ticket {
    bool done = false;
    int polls = 0;
    int cancels = 0;
    // Filled in when the wait begins. Before that it is a default token, and resuming that one
    // must do nothing.
    Engine::RoutineWake wake;
};

// A wait meets the engine in four places: Begin as it starts, Ready once a frame if it is polled,
// Cancel if its routine is stopped first, and await_resume for the value co_await yields. The
// ticket is shared so that the test can still read it after the wait has been destroyed with its
// routine.
class TicketWait : public Engine::RoutineWait {
public:
    TicketWait(std::shared_ptr<Ticket> ticket, Engine::WaitMode mode)
        : RoutineWait(mode), m_Ticket(std::move(ticket)) {}
    int await_resume() const { return 42; }

private:
    // The token belongs to this one wait. Storing it outside lets the test wake the routine, and
    // also call the token again once the wait is over.
    void Begin() override { m_Ticket->wake = Wake(); }
    bool Ready() override {
        ++m_Ticket->polls;
        return m_Ticket->done;
    }
    void Cancel() override { ++m_Ticket->cancels; }
    std::shared_ptr<Ticket> m_Ticket;
    // Makes the wait object itself count in Tracked::live, so one left behind after a stop is
    // noticed.
    Tracked m_Held;
};

// The wait is returned as a temporary and built directly in the awaiting frame, so m_Held is
// counted once and not for a copy as well.
TicketWait Await(std::shared_ptr<Ticket> ticket, Engine::WaitMode mode = Engine::WaitMode::Poll) {
    return TicketWait(std::move(ticket), mode);
}

enum class Kind { Seconds, Realtime, NextFrame, EndOfFrame, Until, Polled, Parked, Child };

// Stopping a routine that awaits this one has to reach the parked wait in here. Left to finish, it
// would return 42 + 64 + 64 = 170, but the test stops it while it is parked.
Engine::RoutineOf<int> ChildParkedOn(std::shared_ptr<Ticket> ticket, std::shared_ptr<Tracked> held) {
    Tracked local;
    int got = co_await Await(ticket, Engine::WaitMode::Park);
    co_return got + static_cast<int>(held->payload.size() + local.payload.size());
}

// Holds memory in its frame, in what it awaits and in the condition, then waits on one kind.
Engine::Routine HoldsAndWaits(Kind kind, std::shared_ptr<Ticket> ticket, bool* resumed) {
    Tracked local;
    // The payload is 64 characters long, so the condition stays false. The lambda sits in the
    // frame for the other kinds too, and WaitUntil gets a copy that shares the same Tracked.
    auto never = [held = std::make_shared<Tracked>()] {
        return held->payload.empty();
    };
    switch (kind) {
    case Kind::Seconds:
        co_await Engine::WaitSeconds{100};
        break;
    case Kind::Realtime:
        co_await Engine::WaitRealtime{100};
        break;
    case Kind::NextFrame:
        co_await Engine::NextFrame{};
        break;
    case Kind::EndOfFrame:
        co_await Engine::EndOfFrame{};
        break;
    case Kind::Until:
        co_await Engine::WaitUntil{never};
        break;
    case Kind::Polled:
        co_await Await(ticket);
        break;
    case Kind::Parked:
        co_await Await(ticket, Engine::WaitMode::Park);
        break;
    case Kind::Child:
        // The new Tracked is also held by the child's frame, so it is freed only once that frame
        // is destroyed along with this one.
        co_await ChildParkedOn(ticket, std::make_shared<Tracked>());
        break;
    }
    *resumed = true;
}

// Pairs eight kinds of wait with five ways to stop, 40 runs in all. The stop comes right after the
// body has reached its first wait, and the memory must be gone before another frame is stepped.
TEST(Routines, AStoppedRoutineCancelsWhatItAwaitsAndFreesItsFrame) {
    const std::pair<const char*, Kind> kinds[] = {
        {"WaitSeconds", Kind::Seconds},
        {"WaitRealtime", Kind::Realtime},
        {"NextFrame", Kind::NextFrame},
        {"EndOfFrame", Kind::EndOfFrame},
        {"WaitUntil owning its state", Kind::Until},
        {"a polled wait", Kind::Polled},
        {"a parked wait", Kind::Parked},
        {"an awaited routine", Kind::Child},
    };
    const std::pair<const char*, std::function<void(Engine::HeadlessHost&, Probe&, Engine::RoutineId)>>
        stops[] = {
            {"StopCoroutine",
             [](auto&, Probe& p, Engine::RoutineId id) {
                 p.StopCoroutine(id);
             }},
            {"StopAllCoroutines",
             [](auto&, Probe& p, Engine::RoutineId) {
                 p.StopAllCoroutines();
             }},
            {"object switched off",
             [](auto&, Probe& p, Engine::RoutineId) {
                 p.gameObject().SetActive(false);
             }},
            {"component destroyed",
             [](auto&, Probe& p, Engine::RoutineId) {
                 Engine::DestroyImmediate(&p);
             }},
            {"world torn down",
             [](auto&, Probe&, Engine::RoutineId) {
                 Engine::World::Get().Shutdown();
             }},
        };
    for (const auto& [kindName, kind] : kinds) {
        for (const auto& [stopName, stop] : stops) {
            SCOPED_TRACE(std::string(kindName) + ", " + stopName);
            Engine::HeadlessHost host;
            EngineTest::ResetProbes();
            host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
            Probe& probe = *host.Find("P")->GetComponent<Probe>();
            auto ticket = std::make_shared<Ticket>();
            bool resumed = false;
            Engine::RoutineId id = probe.StartCoroutine(HoldsAndWaits(kind, ticket, &resumed));
            ASSERT_TRUE(id);
            // Without this, a body that had not started would pass the check for 0 below.
            EXPECT_GT(Tracked::live, 0);
            stop(host, probe, id);
            EXPECT_EQ(Tracked::live, 0) << "the frame and what it awaited are freed at the stop";
            EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
            const bool custom = kind == Kind::Polled || kind == Kind::Parked || kind == Kind::Child;
            // Cancel must run exactly once. For Child the ticket belongs to the inner routine's
            // wait, so the 1 shows that the stop went down through the awaited routine. The
            // built-in waits do not touch the ticket.
            EXPECT_EQ(ticket->cancels, custom ? 1 : 0);
            // The awaited thing completing late resumes nothing.
            ticket->done = true;
            // For the built-in waits this token was never set; for the custom ones it belongs to a
            // wait that is gone. Neither may bring the routine back, even after the world was shut
            // down.
            ticket->wake.Resume();
            // Two frames would be enough for NextFrame, EndOfFrame or the finished ticket to
            // resume the routine if it were still registered.
            host.Step(2);
            EXPECT_FALSE(resumed);
        }
    }
}

// The second wait shows whether something meant for the first can end a later one. The stamps tell
// in which frame each was over.
Engine::Routine AwaitsTwice(std::shared_ptr<Ticket> first, std::shared_ptr<Ticket> second,
                            Engine::WaitMode mode, std::vector<std::string>* seen) {
    int got = co_await Await(first, mode);
    seen->push_back("first " + std::to_string(got) + "@" + std::to_string(Engine::Time::FrameCount()));
    co_await Await(second, mode);
    seen->push_back("second@" + std::to_string(Engine::Time::FrameCount()));
}

TEST(Routines, CustomWaitsResumeWhenPolledReadyOrWokenFromAnotherThread) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    Probe& probe = *host.Find("P")->GetComponent<Probe>();
    std::vector<std::string> seen;

    auto first = std::make_shared<Ticket>();
    auto second = std::make_shared<Ticket>();
    probe.StartCoroutine(AwaitsTwice(first, second, Engine::WaitMode::Poll, &seen));
    host.Step(3);
    // Ready was asked in frames 1, 2 and 3 but not when the wait began, or the count would be 4.
    EXPECT_EQ(first->polls, 3) << "asked once a frame";
    first->done = true;
    host.Step();
    EXPECT_EQ(seen, (Strings{"first 42@4"}));
    // The routine is now waiting on second. Stopping it keeps it out of the parked half and out of
    // the routine count at the end.
    probe.StopAllCoroutines();

    // Parked: never asked; a worker's completion comes through the dispatcher and resumes the
    // routine in that frame's routine pass. A second call of the same token ends no later wait.
    seen.clear();
    first = std::make_shared<Ticket>();
    second = std::make_shared<Ticket>();
    probe.StartCoroutine(AwaitsTwice(first, second, Engine::WaitMode::Park, &seen));
    host.Step(2);
    // The worker takes a copy of the token and only queues a call, so it touches neither the
    // ticket nor the routine. Resume itself runs on the main thread.
    std::thread worker(
        [wake = first->wake] { Engine::MainThreadDispatcher::Enqueue([wake] { wake.Resume(); }); });
    // Joining first makes sure the call is queued before the step. That fixes the result at frame
    // 7: four frames from the polled half, two parked, then this one.
    worker.join();
    host.Step();
    EXPECT_EQ(seen, (Strings{"first 42@7"}));
    // The used token is called again while the routine is parked on second; frames 8 and 9 must
    // pass without a new entry.
    first->wake.Resume();
    host.Step(2);
    EXPECT_EQ(seen.size(), 1u);
    second->wake.Resume();
    host.Step();
    EXPECT_EQ(seen, (Strings{"first 42@7", "second@10"}));
    EXPECT_EQ(first->polls + second->polls, 0);
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
}

// The result carries the argument, so 20 stands for two frames. With 0 the loop is skipped and the
// routine ends without suspending once.
Engine::RoutineOf<int> CountFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await Engine::NextFrame{};
    }
    co_return frames * 10;
}

// With frames to wait, the exception is thrown after a resumption and passes through a routine
// that had been suspended; with 0 it is thrown during the first run.
Engine::RoutineOf<std::string> Fails(int framesFirst) {
    if (framesFirst > 0) {
        co_await CountFrames(framesFirst);
    }
    throw std::runtime_error("no reply");
    co_return "";
}

// An awaiting routine goes on in the frame its child ended in. Two waits from frame 0 give "later
// 20@2", and one more gives "caught no reply@3". The last failure is not caught, so it is logged,
// ends the routine, and the stamp after it is not made.
TEST(Routines, AnAwaitedRoutineHandsBackItsValueOrItsException) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    Probe& probe = *host.Find("P")->GetComponent<Probe>();
    std::vector<std::string> seen;
    auto stamp = [&](const std::string& what) {
        seen.push_back(what + "@" + std::to_string(Engine::Time::FrameCount()));
    };
    // stamp is a parameter and not a capture because the lambda is a temporary, gone after this
    // statement. Parameters are copied into the coroutine's frame and stay valid across its waits.
    probe.StartCoroutine([](auto stamp) -> Engine::Routine {
        stamp("now " + std::to_string(co_await CountFrames(0))); // ends without waiting: no frame passes
        stamp("later " + std::to_string(co_await CountFrames(2)));
        try {
            co_await Fails(1);
        } catch (const std::runtime_error& e) {
            stamp(std::string("caught ") + e.what());
        }
        co_await Fails(0);
        stamp("after an uncaught failure");
    }(stamp));
    host.Step(5);
    EXPECT_EQ(seen, (Strings{"now 0@0", "later 20@2", "caught no reply@3"}));
    EXPECT_TRUE(host.HasLog("Routine failed: no reply"));
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);

    // A wait's own code failing ends its routine the same way; the frame goes on.
    host.ClearLogs();
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which cannot serve as a condition.
    auto throws = []() -> bool {
        throw std::runtime_error("bad condition");
    };
    // resumed is null, as the write through it must not be reached when the condition throws. Both
    // values are parameters for the same reason as stamp above.
    probe.StartCoroutine([](auto condition, bool* resumed) -> Engine::Routine {
        co_await Engine::WaitUntil{condition};
        *resumed = true;
    }(throws, nullptr));
    host.Step(2);
    EXPECT_TRUE(host.HasLog("Routine failed: bad condition"));
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
    EXPECT_TRUE(probe.gameObject().activeSelf());
}

// Routines are resumed after Update within a frame, so a wait that is ready as it begins could
// resume in the same frame 3. It has to be held back until frame 4.
TEST(Routines, AWaitBegunInsideUpdateResumesNoEarlierThanTheNextFrame) {
    // End-of-frame waits are the one exception: they resume at the end of the frame they began.
    struct Case {
        const char* what;
        std::function<Engine::Routine(std::vector<int64_t>*)> routine;
        int64_t resumedAt;
    };
    auto woken = [](std::vector<int64_t>* at) -> Engine::Routine {
        struct WokenAtOnce : Engine::RoutineWait {
            WokenAtOnce() : RoutineWait(Engine::WaitMode::Park) {}
            // Wakes the wait from inside its own Begin, while the routine is still being
            // suspended. The wake must neither be lost nor run the routine on the spot.
            void Begin() override { Wake().Resume(); }
        };
        co_await WokenAtOnce{};
        at->push_back(Engine::Time::FrameCount());
    };
    const Case cases[] = {
        {"NextFrame",
         [](auto* at) -> Engine::Routine {
             co_await Engine::NextFrame{};
             at->push_back(Engine::Time::FrameCount());
         },
         4},
        {"WaitSeconds 0",
         [](auto* at) -> Engine::Routine {
             co_await Engine::WaitSeconds{0};
             at->push_back(Engine::Time::FrameCount());
         },
         4},
        {"WaitRealtime 0",
         [](auto* at) -> Engine::Routine {
             co_await Engine::WaitRealtime{0};
             at->push_back(Engine::Time::FrameCount());
         },
         4},
        {"WaitUntil true",
         [](auto* at) -> Engine::Routine {
             co_await Engine::WaitUntil{[] {
                 return true;
             }};
             at->push_back(Engine::Time::FrameCount());
         },
         4},
        {"a parked wait woken as it begins", woken, 4},
        {"EndOfFrame",
         [](auto* at) -> Engine::Routine {
             co_await Engine::EndOfFrame{};
             at->push_back(Engine::Time::FrameCount());
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        std::vector<int64_t> resumedAt;
        // react runs inside the probe's hooks, so the routine starts in the middle of frame 3. The
        // other tests start theirs between frames.
        host.Find("P")->GetComponent<Probe>()->react = [&](Probe& p, std::string_view hook) {
            if (hook == "Update" && Engine::Time::FrameCount() == 3) {
                p.StartCoroutine(c.routine(&resumedAt));
            }
        };
        host.Step(5);
        // Comparing a whole vector also catches a routine that is resumed twice, as that would
        // leave an extra entry.
        EXPECT_EQ(resumedAt, (std::vector<int64_t>{c.resumedAt}));
    }
}

// The due time is the wait's own clock at its start plus its seconds. In real time that is 1.0 +
// 1.0 = 2.0, which is frame 8 at whatever scale. In game time it is 0.5 + 1.0 = 1.5, and the
// remaining 1.0 takes 4 frames at scale 1, 2 at scale 2 and 8 at half speed, hence frames 8, 6 and
// 12.
TEST(Routines, TimedWaitsCountOnTheirOwnClockFromWhereItStandsWhenTheyBegin) {
    // Four frames of 0.25 s at half speed first, so game time (0.5) lags real time (1.0) when
    // the wait begins; then the time scale changes.
    struct Case {
        const char* what;
        bool realtime;
        float scaleAfter;
        int64_t frame;
    };
    const Case cases[] = {
        {"real time, scale now 1", true, 1.0f, 8}, {"real time, scale now 0", true, 0.0f, 8},
        {"real time, scale now 2", true, 2.0f, 8}, {"scaled, scale now 1", false, 1.0f, 8},
        {"scaled, scale now 2", false, 2.0f, 6},   {"scaled, still half speed", false, 0.5f, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Engine::Time::SetTimeScale(0.5f);
        host.Step(4, 0.25);
        ASSERT_DOUBLE_EQ(Engine::Time::GameTime(), 0.5);
        int64_t firedAt = 0;
        host.Find("P")->GetComponent<Probe>()->StartCoroutine(FireAfter(1.0, c.realtime, &firedAt));
        // The scale changes after the wait has begun, so a duration converted to real time at the
        // start would give the wrong frame.
        Engine::Time::SetTimeScale(c.scaleAfter);
        host.Step(12, 0.25);
        EXPECT_EQ(firedAt, c.frame);
    }
}

TEST(Routines, AStaleIdStopsNothing) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    Probe& probe = *host.Find("P")->GetComponent<Probe>();
    int64_t firedAt = 0;
    Engine::RoutineId ended = probe.StartCoroutine(FireAfter(0, false, &firedAt));
    host.Step(2); // ends, and its place is free for the next one
    // Zero seconds still cost a frame: begun in frame 0, the wait ends in frame 1.
    ASSERT_EQ(firedAt, 1);
    int ticks = 0;
    // Ticker does not read this id when stopAfter is 0, so it can stay unset.
    Engine::RoutineId none;
    Engine::RoutineId running = probe.StartCoroutine(Ticker(&probe, &ticks, &none, 0));
    EXPECT_NE(running, ended);
    // The old id must not match the routine started after it. Ticker reaching 3, one tick at its
    // start and two from the steps, shows that it was left running.
    probe.StopCoroutine(ended);
    host.Step(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 1u);
}

} // namespace
