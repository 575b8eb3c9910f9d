// A recording's per-frame world state, kept up to date as the world changes rather than walked:
// a replay whose world changes differently diverges at the frame of the change and names what
// differs, whatever kind of change it is; a change undone within its frame leaves no trace.
#include "common/TempDir.h"
#include "engine/play/HeadlessHost.h"
#include "engine/replay/Replay.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Engine::GameObject;
using Engine::HeadlessHost;
using Engine::ReplaySession;
using Engine::Vector3;

// A is a root with one child and no transform of its own, while B spells out place, scale and
// rotation. Copying B's transform onto A therefore changes something, and the undo case that
// writes the scale back as {2, 2, 1} relies on the value given here.
constexpr const char* SCENE = R"({"objects": [
    {"name": "A", "children": [{"name": "C"}]},
    {"name": "B", "position": [1, 2, 3], "scale": [2, 2, 1], "rotation": 30}]})";
// The runs without reordering go this far too, so an undone change has to pass the summary at
// frame 60 as well.
constexpr int FRAMES = 61; // past the first summary frame (60)
constexpr int AT = 3;      // the frame a change is made in

using Change = std::function<void(HeadlessHost&)>;

// A game value beside the world's own fields, as a title adds its level counter.
int64_t s_Score = 0;

// The fixture's run, `change` made just before frame AT's update; a replay returns where it
// diverged ("" when it followed its recording).
std::string RunFixture(const std::filesystem::path& file, bool record, const Change& change) {
    HeadlessHost host;
    std::unique_ptr<ReplaySession> session = record ? ReplaySession::Record(file) : ReplaySession::Play(file);
    // s_Score is shared by the runs, so a 1 left by the last case would otherwise carry over into
    // the next one.
    s_Score = 0;
    // The field is registered with a getter, so the state reads s_Score by itself and no case has
    // to report its change. The name given here is the one a divergence message quotes.
    const int field = Engine::Replay::AddStateField("score", [] { return s_Score; });
    host.LoadSceneString(SCENE);
    for (int frame = 1; frame <= FRAMES; ++frame) {
        // An empty Change tests false and is skipped, which is how a caller asks for an
        // undisturbed run. With AT at 3, two steps are done and the third one sees the change.
        if (frame == AT && change) {
            change(host);
        }
        host.Step(1);
    }
    std::string divergence = session->Divergence();
    session->Finish({});
    // The field is not tied to this host or session, so it is taken out by hand; otherwise the
    // next run would add a second "score".
    Engine::Replay::RemoveStateField(field);
    return divergence;
}

GameObject& Find(HeadlessHost& host, const char* path) {
    GameObject* go = host.Find(path);
    EXPECT_NE(go, nullptr) << path;
    return *go;
}

struct Case {
    const char* what;
    Change change;
    const char* field;
    int frame;
};

// Each case runs in both directions, with the change in the recording and then in the replay.
// Place, scale and rotation count as transforms, and creation, destruction, parenting and names as
// objects; the score stands for a field a game registers itself.
TEST(ReplayState, EveryKindOfChangeShowsInTheFrameItIsMadeIn) {
    // -0.0f compares equal to 0.0f, so the flipped sign shows only if the state looks at the bits
    // and not at the value. Destroy leaves its object in place until the frame's end, yet it is
    // expected in frame 3 just like DestroyImmediate.
    const Case cases[] = {
        {"a place set", [](HeadlessHost& h) { Find(h, "A").transform().SetLocalPosition({0, 1, 0}); },
         "transforms", AT},
        {"a scale set", [](HeadlessHost& h) { Find(h, "A/C").transform().SetLocalScale({1, 1, 2}); },
         "transforms", AT},
        {"a rotation set", [](HeadlessHost& h) { Find(h, "B").transform().SetLocalRotationZ(31); }, "transforms",
         AT},
        {"a child's world position set", [](HeadlessHost& h) { Find(h, "A/C").transform().SetPosition({5, 5, 0}); },
         "transforms", AT},
        {"a place copied", [](HeadlessHost& h) { Find(h, "A").transform() = Find(h, "B").transform(); },
         "transforms", AT},
        {"a sign flipped on zero", [](HeadlessHost& h) { Find(h, "A").transform().SetLocalPosition({-0.0f, 0, 0}); },
         "transforms", AT},
        {"an object deactivated", [](HeadlessHost& h) { Find(h, "A/C").SetActive(false); }, "active flags", AT},
        {"an object made", [](HeadlessHost&) { Engine::World::Get().CreateGameObject("D"); }, "objects", AT},
        {"an object made under another",
         [](HeadlessHost& h) { Engine::World::Get().CreateGameObject("D", &Find(h, "B")); }, "objects", AT},
        {"a copy made", [](HeadlessHost& h) { Engine::Instantiate(Find(h, "A")); }, "objects", AT},
        {"an object destroyed at the frame's end", [](HeadlessHost& h) { Engine::Destroy(&Find(h, "B")); },
         "objects", AT},
        {"an object destroyed at once", [](HeadlessHost& h) { Engine::DestroyImmediate(&Find(h, "A/C")); },
         "objects", AT},
        {"an object moved under another", [](HeadlessHost& h) { Find(h, "A/C").SetParent(&Find(h, "B")); },
         "objects", AT},
        {"an object renamed", [](HeadlessHost& h) { Find(h, "B").SetName("E"); }, "objects", AT},
        {"a game value changed", [](HeadlessHost&) { s_Score = 1; }, "score", AT},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir folder;
        const auto file = folder / "run.tovik-replay";
        ASSERT_EQ(RunFixture(file, true, c.change), "");
        const std::string divergence = RunFixture(file, false, {});
        // A find result of 0 means the message starts with this text, for example "the replay
        // diverged at frame 3: 'transforms' differs (recorded ". The values that follow are not
        // checked.
        EXPECT_EQ(divergence.find("the replay diverged at frame " + std::to_string(c.frame) + ": '" + c.field +
                                  "' differs (recorded "),
                  0u)
            << c.what << ": " << divergence;
        // The other way round: the replay makes the change its recording did not.
        TestSupport::TempDir other;
        ASSERT_EQ(RunFixture(other / "run.tovik-replay", true, {}), "");
        // Only the frame is checked in this direction, not the field.
        EXPECT_NE(RunFixture(other / "run.tovik-replay", false, c.change).find("diverged at frame " + std::to_string(c.frame)),
                  std::string::npos)
            << c.what;
    }
}

// The recording holds the change and the replay runs untouched, so an empty divergence means that
// what was added to the state within frame 3 was also fully taken back out.
TEST(ReplayState, AChangeUndoneWithinItsFrameLeavesNoTrace) {
    const std::pair<const char*, Change> cases[] = {
        {"moved and moved back",
         [](HeadlessHost& h) {
             Engine::Transform& t = Find(h, "B").transform();
             // Kept by value, since a reference into the transform would read {9, 9, 9} by the
             // time it is written back.
             const Vector3 was = t.localPosition();
             t.SetLocalPosition({9, 9, 9});
             t.SetLocalScale({3, 3, 3});
             t.SetLocalPosition(was);
             t.SetLocalScale({2, 2, 1});
         }},
        {"deactivated and activated again",
         [](HeadlessHost& h) {
             Find(h, "A").SetActive(false);
             Find(h, "A").SetActive(true);
         }},
        {"made, moved, reparented and destroyed",
         [](HeadlessHost& h) {
             // D has to be taken out of the state as it is at the end, moved, under B and
             // inactive, not as it was made. It takes DestroyImmediate, because Destroy would keep
             // D until the frame's end.
             GameObject& d = Engine::World::Get().CreateGameObject("D", &Find(h, "A"));
             d.transform().SetLocalPosition({4, 4, 4});
             d.SetParent(&Find(h, "B"));
             d.SetActive(false);
             Engine::DestroyImmediate(&d);
         }},
        {"a subtree destroyed after its child moved",
         [](HeadlessHost&) {
             // Only D is destroyed by call. E goes with its parent, and its rotated transform has
             // to leave the state too.
             GameObject& d = Engine::World::Get().CreateGameObject("D");
             GameObject& e = Engine::World::Get().CreateGameObject("E", &d);
             e.transform().SetLocalRotationZ(45);
             Engine::DestroyImmediate(&d);
         }},
        {"renamed and renamed back",
         [](HeadlessHost& h) {
             Find(h, "B").SetName("E");
             Find(h, "E").SetName("B");
         }},
        {"moved under another and back",
         [](HeadlessHost& h) {
             // C is A's only child, so moving it back restores the order of children as well as
             // the parent. With a sibling the order could end up different, which the next test
             // shows to be a divergence.
             Find(h, "A/C").SetParent(&Find(h, "B"));
             Find(h, "B/C").SetParent(&Find(h, "A"));
         }},
    };
    for (const auto& [what, change] : cases) {
        TestSupport::TempDir folder;
        const auto file = folder / "run.tovik-replay";
        ASSERT_EQ(RunFixture(file, true, change), "");
        EXPECT_EQ(RunFixture(file, false, {}), "") << what;
    }
}

// The same objects under the same parents in another order: the sums agree, the tree's walk on
// the next summary frame does not, though the walk of frame 0 was kept until the tree changed.
TEST(ReplayState, ChildrenInAnotherOrderShowOnTheNextSummaryFrame) {
    using Ordered = std::function<Change(bool)>;
    const std::pair<const char*, Ordered> cases[] = {
        {"made and moved under another",
         [](bool xFirst) {
             return [xFirst](HeadlessHost& h) {
                 // X and Y are created in the same order whatever xFirst says. Only the SetParent
                 // calls are swapped, so B's new children are X, Y in one run and Y, X in the
                 // other.
                 GameObject& x = Engine::World::Get().CreateGameObject("X");
                 GameObject& y = Engine::World::Get().CreateGameObject("Y");
                 (xFirst ? x : y).SetParent(&Find(h, "B"));
                 (xFirst ? y : x).SetParent(&Find(h, "B"));
             };
         }},
        {"roots kept across scene loads",
         [](bool aFirst) {
             return [aFirst](HeadlessHost& h) {
                 // No other scene is loaded in the run; marking the two roots in another order is
                 // enough to reorder them.
                 Engine::DontDestroyOnLoad(Find(h, aFirst ? "A" : "B"));
                 Engine::DontDestroyOnLoad(Find(h, aFirst ? "B" : "A"));
             };
         }},
    };
    for (const auto& [what, inOrder] : cases) {
        TestSupport::TempDir folder;
        const auto file = folder / "run.tovik-replay";
        ASSERT_EQ(RunFixture(file, true, inOrder(true)), "") << what;
        // Replaying the same order must reach the end, which shows that the divergence below comes
        // from the order and not from the change as such.
        EXPECT_EQ(RunFixture(file, false, inOrder(true)), "") << what;
        const std::string divergence = RunFixture(file, false, inOrder(false));
        // The change is made in frame 3 but reported at 60, so frames 3 to 59 must have matched.
        EXPECT_EQ(divergence.find("the replay diverged at frame 60: 'objects' differs"), 0u) << what << ": " << divergence;
    }
}

} // namespace
