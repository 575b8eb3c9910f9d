/*
 * Loads small scenes through a headless host and checks what the loader builds, what it refuses
 * and which objects outlive a scene change. A scene comes from inline JSON or a fixture file, its
 * objects are found again by slash-separated path, and their Probe components write lifecycle
 * hooks to a shared journal. Tests that compare the journal therefore reset the probes before
 * loading. A change asked of SceneManager is carried out during a later host.Step, so those tests
 * ask, step and then check. The closing tests use the same loading to set up trees for reparenting
 * and for world placement.
 */
#include "EngineProbe.h"

#include "engine/core/Assert.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/SceneFields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using EngineTest::Journal;
using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

// Tests hard-code what the fixtures here hold. For example, unknown_class.json must have a
// Canvas/Panel object whose first component is of class NoSuchThing, and absent.json must not
// exist.
const std::filesystem::path kScenes = std::filesystem::path(TOVIK_TEST_DATA_DIR) / "scenes";

// A names B/C before the reader has come to it, and C names A after it was read, so the loader
// can't fill references while it walks the file. The field checks cover one value of each kind the
// Probe takes.
TEST(SceneLoader, ReadsObjectsFieldsAndReferencesInEitherDirection) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"name": "fields", "objects": [
        {"name": "A", "tag": "Player", "position": [1, 2, 3], "scale": [2, 2], "rotation": 90,
         "components": [{"type": "Probe", "number": 7, "label": "a", "speed": 1.5, "values": [1, 2, 3],
                         "target": "B/C", "peer": "B/C"}]},
        {"name": "B", "children": [{"name": "C", "components": [{"type": "Probe", "peer": "A", "target": null}]}]}]})");
    Engine::GameObject& a = *host.Find("A");
    Probe& pa = *a.GetComponent<Probe>();
    Probe& pc = *host.Find("B/C")->GetComponent<Probe>();
    EXPECT_EQ(a.GetTag(), "Player");
    EXPECT_EQ(a.transform().localPosition(), (Engine::Vector3{1, 2, 3}));
    // A vector given as two numbers gets z = 0, for a scale too, so [2, 2] is read as (2, 2, 0). A
    // scene that needs a z scale of 1 has to write the third number.
    EXPECT_EQ(a.transform().localScale(), (Engine::Vector3{2, 2, 0}));
    EXPECT_FLOAT_EQ(a.transform().localRotationZ(), 90);
    EXPECT_EQ(pa.number, 7);
    EXPECT_EQ(pa.label, "a");
    EXPECT_FLOAT_EQ(pa.speed, 1.5f);
    EXPECT_EQ(pa.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pa.target.Get(), host.Find("B/C")) << "a reference forward in the file";
    EXPECT_EQ(pa.peer.Get(), &pc);
    EXPECT_EQ(pc.peer.Get(), &pa) << "a reference back in the file";
    // C gives its target as null, which is accepted for a reference field and leaves it empty
    // rather than raising an error.
    EXPECT_FALSE(pc.target);
    // References resolve before anything wakes.
    EXPECT_EQ(Journal(), (Strings{"a.Awake", "a.OnEnable", "C.Awake", "C.OnEnable"}));
}

// Runs a table of faulty scenes, each on a fresh host, and compares the whole message so that the
// file, object path and field named in it stay exact. After each failure the world must be as
// empty as before the load.
TEST(SceneLoader, RejectsBadFilesWithOneMessageAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        std::string json;
        std::string message; // the whole message, or its start when it ends with "..."
    };
    // Object paths run from the root, and list positions count from 0: in the first case the valid
    // Probe is components[0], so the unknown class is reported at components[1].type. That Probe
    // comes before the fault, so the case also shows that components already read don't survive
    // the failure.
    const Case cases[] = {
        {"unknown class", R"({"objects": [{"name": "Root", "children": [{"name": "Kid",
            "components": [{"type": "Probe"}, {"type": "Nope"}]}]}]})",
         "bad.json: object 'Root/Kid': field 'components[1].type': unknown component class 'Nope'"},
        {"unknown field", R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "nmber": 1}]}]})",
         "bad.json: object 'Root': field 'nmber': unknown field"},
        {"unknown object field", R"({"objects": [{"name": "Root", "colour": "red"}]})",
         "bad.json: object 'Root': field 'colour': unknown object field"},
        {"wrong type", R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "number": "7"}]}]})",
         "bad.json: object 'Root': field 'number': expected an integer, got a string"},
        {"wrong type in a list",
         R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "values": [1, true]}]}]})",
         "bad.json: object 'Root': field 'values[1]': expected an integer, got a boolean"},
        {"wrong type of an object field", R"({"objects": [{"name": "Root", "active": 1}]})",
         "bad.json: object 'Root': field 'active': expected a boolean, got an integer"},
        {"reference to a missing object", R"({"objects": [{"name": "Root", "children": [{"name": "Kid",
            "components": [{"type": "Probe", "target": "Root/Gone"}]}]}]})",
         "bad.json: object 'Root/Kid': field 'target': reference to missing object 'Root/Gone'"},
        {"reference to an object without the component", R"({"objects": [{"name": "Root",
            "components": [{"type": "Probe", "peer": "Bare"}]}, {"name": "Bare"}]})",
         "bad.json: object 'Root': field 'peer': object 'Bare' has no component of the field's type"},
        {"bad JSON", R"({"objects": [{"name": "Root",]})", "bad.json: not valid JSON: ..."},
        {"not an object", R"([1, 2])", "bad.json: a scene file holds a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A host for each case keeps one failed load from hiding or causing a failure in the next.
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        std::string message;
        try {
            // The scene name "bad" appears in the messages as "bad.json", as if the text had come
            // from a file.
            host.LoadSceneString(c.json, "bad");
            // This records a failure without leaving the test, so the remaining cases still run.
            // The message stays empty then and the comparison below fails too.
            ADD_FAILURE() << "loaded";
        } catch (const Engine::SceneLoadError& e) {
            message = e.what();
        }
        // Only the start is compared when the expectation ends in three dots, because what follows
        // is the JSON parser's own wording. Taking off the 3 characters leaves "bad.json: not
        // valid JSON: " as the required prefix.
        if (c.message.ends_with("...")) {
            EXPECT_THAT(message, testing::StartsWith(c.message.substr(0, c.message.size() - 3)));
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_TRUE(Engine::World::Get().Scenes().empty());
        EXPECT_TRUE(Engine::FindObjectsOfType<Probe>(true).empty());
        EXPECT_TRUE(Journal().empty()) << "nothing of a failed scene wakes";
        // A wake-up that was queued instead of run during the load would only show in the next
        // frame, so one frame is run and the journal checked again.
        host.Step();
        EXPECT_TRUE(Journal().empty());
    }
}

// Loading from disk puts the path as it was passed at the head of the message, where loading from
// a string puts the scene's name with ".json".
TEST(SceneLoader, NamesTheFileItReadsFrom) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    const auto file = kScenes / "unknown_class.json";
    // The inner catch checks the text and EXPECT_THROW checks the type. EXPECT_THROW sees only
    // what leaves its block, so the inner catch has to throw the exception on.
    EXPECT_THROW(
        {
            try {
                Engine::SceneLoader::LoadFile(file);
            } catch (const Engine::SceneLoadError& e) {
                EXPECT_EQ(std::string(e.what()), file.string() + ": object 'Canvas/Panel': field "
                                                                 "'components[0].type': unknown component "
                                                                 "class 'NoSuchThing'");
                throw;
            }
        },
        Engine::SceneLoadError);
    // A file that can't be found is reported with the same exception type as a faulty one, so
    // callers need a single catch.
    EXPECT_THROW(Engine::SceneLoader::LoadFile(kScenes / "absent.json"), Engine::SceneLoadError);
}

// A chain of `depth` objects, each the only child of the one before.
std::string NestedScene(int depth) {
    // The first loop opens every object and its children list, the second closes them, and the
    // last "]}" closes the root list and the scene. A depth of 2 gives {"objects": [{"name": "L0",
    // "children": [{"name": "L1", "children": []}]}]}.
    std::string json = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) {
        json += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
    }
    for (int i = 0; i < depth; ++i) {
        json += "]}";
    }
    return json + "]}";
}

TEST(SceneLoader, ReadsDeepTreesAByteOrderMarkAndRefusesNonFiniteNumbersAndFolders) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    // Turns a load into a string that can be compared. A scene that loads when it should be
    // refused yields "loaded", which matches none of the expected messages and so shows up in the
    // failure output.
    auto messageOf = [&](const std::string& json) {
        try {
            host.LoadSceneString(json, "bad");
        } catch (const Engine::SceneLoadError& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };

    // Deep UI trees load; past the limit the message says what the limit is.
    host.LoadSceneString(NestedScene(64), "deep");
    // 64 levels run from L0 to L63, so the path starts with L0 and the loop adds 63 names. Finding
    // the last one proves that no level was dropped. The loader's limit can't go below 64 without
    // breaking this.
    std::string path = "L0";
    for (int i = 1; i < 64; ++i) {
        path += "/L" + std::to_string(i);
    }
    EXPECT_NE(host.Find(path), nullptr);
    Engine::World::Get().UnloadScenes();
    // One level over the limit is the shallowest tree that must be refused, so a limit check that
    // is off by one is caught here.
    EXPECT_THAT(messageOf(NestedScene(Engine::SceneLoader::MAX_OBJECT_DEPTH + 1)),
                testing::HasSubstr("too deep: a scene nests at most " +
                                   std::to_string(Engine::SceneLoader::MAX_OBJECT_DEPTH) +
                                   " levels of objects"));
    // Far beyond the limit only the end of the message is compared, so the words before it may
    // differ from the case above.
    EXPECT_THAT(
        messageOf(NestedScene(Engine::SceneLoader::MAX_OBJECT_DEPTH * 3)),
        testing::HasSubstr(std::to_string(Engine::SceneLoader::MAX_OBJECT_DEPTH) + " levels of objects"));

    // These three bytes are the UTF-8 byte order mark. They stand in an ordinary literal because a
    // raw string would keep the backslashes as text.
    host.LoadSceneString("\xEF\xBB\xBF"
                         R"({"objects": [{"name": "Marked"}]})",
                         "bom");
    EXPECT_NE(host.Find("Marked"), nullptr);

    // 1e999 is too large even for a double, but 1e39 fits a double and overflows a float, whose
    // largest value is about 3.4e38. The range check therefore has to be made against the field's
    // own type.
    for (const char* number : {"1e999", "-1e999", "1e39"}) {
        EXPECT_EQ(
            messageOf(
                std::string(R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "speed": )") +
                number + "}]}]}"),
            "bad.json: object 'Root': field 'speed': expected a finite number, got a number out of range")
            << number;
    }
    // A vector is reported as one field: the bad number is the second of three, yet the message
    // says 'position' with no index, unlike 'values[1]' for a list.
    EXPECT_EQ(
        messageOf(R"({"objects": [{"name": "Root", "position": [1, 1e999, 0]}]})"),
        "bad.json: object 'Root': field 'position': expected a finite number, got a number out of range");

    try {
        Engine::SceneLoader::LoadFile(kScenes);
        ADD_FAILURE() << "a folder loaded";
    } catch (const Engine::SceneLoadError& e) {
        EXPECT_EQ(std::string(e.what()), kScenes.string() + ": is a folder, not a scene file");
    }
    EXPECT_TRUE(Engine::FindObjectsOfType<Probe>(true).empty());
}

// Follows one world through a good scene change and then a failed one. Keeper and its child Held
// are persistent, Temp belongs to the first scene and Fresh to the second.
TEST(SceneManager, KeepsPersistentObjectsAcrossALoadAndWakesTheNewScene) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    std::vector<std::string> errors;
    // A change runs at the end of a frame, where the code that asked for it can't catch an
    // exception, so load errors arrive through this handler.
    Engine::SceneManager::SetLoadErrorHandler([&](const std::string& e) { errors.push_back(e); });
    // The position in this list is the build index: flow_second is 1 and the faulty unknown_class
    // is 2. The list has no index 7, which is used further down.
    Engine::SceneManager::SetBuildScenes(
        {kScenes / "flow_first.json", kScenes / "flow_second.json", kScenes / "unknown_class.json"});
    host.LoadSceneFile(kScenes / "flow_first.json");
    Engine::GameObject& keeper = *host.Find("Keeper");
    Engine::DontDestroyOnLoad(*host.Find("Keeper/Held")); // marks its root
    EXPECT_TRUE(keeper.IsPersistent());
    // The Ref is asked again after its component has been destroyed, when a plain pointer could no
    // longer be tested.
    Engine::Ref<Probe> temp(host.Find("Temp")->GetComponent<Probe>());
    host.Step();

    // Update runs every frame and Keeper outlives the change, so without this flag its hook would
    // ask for flow_second again in each later step.
    bool asked = false;
    keeper.GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
        if (hook == "Update" && !asked) {
            asked = true;
            Engine::SceneManager::LoadScene("flow_second");
            EXPECT_TRUE(temp) << "the change waits for the frame's end";
        }
    };
    Journal().clear();
    host.Step();
    EXPECT_FALSE(temp);
    // The old scene is taken down completely before the new one wakes. Keeper and Held are missing
    // from the list because a change neither disables nor wakes persistent objects.
    EXPECT_EQ(JournalOf({"OnDisable", "OnDestroy", "Awake", "OnEnable"}),
              (Strings{"Temp.OnDisable", "Temp.OnDestroy", "Fresh.Awake", "Fresh.OnEnable"}));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->Name(), "flow_second");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->BuildIndex(), 1);
    Probe& fresh = *host.Find("Fresh")->GetComponent<Probe>();
    EXPECT_EQ(fresh.target.Get(), host.Find("Keeper/Held")) << "a reference into the persistent objects";
    Strings order;
    for (Probe* p : Engine::FindObjectsOfType<Probe>()) {
        order.push_back(p->Who());
    }
    EXPECT_EQ(order, (Strings{"Fresh", "Keeper", "Held"})) << "persistent objects come last";

    Journal().clear();
    host.Step();
    // Fresh woke at the end of the previous frame, so its Start falls in this one. The persistent
    // probes don't start a second time.
    EXPECT_EQ(JournalOf({"Start"}), (Strings{"Fresh.Start"}));

    // A failed change reports the file's message and keeps the persistent objects.
    Journal().clear();
    // Both requests are made before the same step. Index 7 is turned down with a log line and
    // doesn't replace the waiting request for index 2, so the handler gets exactly one error, from
    // unknown_class.json.
    Engine::SceneManager::LoadScene(2);
    Engine::SceneManager::LoadScene(7);
    host.Step();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], testing::HasSubstr("unknown_class.json: object 'Canvas/Panel'"));
    EXPECT_TRUE(
        host.HasLog("Scene with build index 7 couldn't be loaded because it is not in the build list"));
    // The old scene is gone although the new one failed to load: after a failed change only the
    // persistent objects are left.
    EXPECT_EQ(host.Find("Fresh"), nullptr);
    EXPECT_NE(host.Find("Keeper/Held"), nullptr);
    EXPECT_EQ(JournalOf({"OnDestroy"}), (Strings{"Fresh.OnDestroy"}));
}

} // namespace

TEST(SceneManager, AnObjectMovedUnderAPersistentParentKeepsItsChildrenAcrossALoad) {
    Engine::HeadlessHost host;
    host.LoadSceneString(R"({"objects": [{"name": "Keeper"},
        {"name": "Mover", "children": [{"name": "Kid"}]}]})");
    Engine::GameObject& keeper = *host.Find("Keeper");
    Engine::DontDestroyOnLoad(keeper);
    // Reparenting takes the whole subtree along, so Kid becomes persistent although only its
    // parent was moved.
    host.Find("Mover")->SetParent(&keeper);
    Engine::GameObject* kid = host.Find("Keeper/Mover/Kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_TRUE(kid->IsPersistent());

    Engine::World::Get().UnloadScenes();
    host.Step();
    // Comparing addresses shows that the same Kid survived the unload and the frame after it, not
    // a new object at the same path.
    ASSERT_EQ(host.Find("Keeper/Mover/Kid"), kid);
    kid->SetParent(nullptr); // becomes a root of the scene its parent lives in
    EXPECT_EQ(host.Find("Kid"), kid);
    EXPECT_TRUE(kid->IsPersistent());
}

TEST(SceneManager, EveryDescendantOfAPersistentRootIsPersistentAndSurvivesALoad) {
    Engine::HeadlessHost host;
    host.LoadSceneString(R"({"objects": [{"name": "Keeper", "children": [{"name": "Held",
        "children": [{"name": "Deep"}]}]}, {"name": "Other"}]})");
    Engine::DontDestroyOnLoad(*host.Find("Keeper/Held/Deep")); // the whole root goes
    // The mark was set on the deepest object, so the path is checked from the root down to it.
    // Other is a root of its own and must stay unmarked.
    for (const char* path : {"Keeper", "Keeper/Held", "Keeper/Held/Deep"}) {
        SCOPED_TRACE(path);
        ASSERT_NE(host.Find(path), nullptr);
        EXPECT_TRUE(host.Find(path)->IsPersistent());
    }
    EXPECT_FALSE(host.Find("Other")->IsPersistent());
    Engine::World::Get().UnloadScenes();
    host.Step();
    EXPECT_NE(host.Find("Keeper/Held/Deep"), nullptr);
    EXPECT_EQ(host.Find("Other"), nullptr);
}

TEST(GameObjectHierarchy, SetParentRefusesTheObjectItselfAndItsDescendants) {
    Engine::HeadlessHost host;
    host.LoadSceneString(
        R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C"}]}]}]})");
    Engine::GameObject* a = host.Find("A");
    // Makes a failed assertion throw, so that a refused SetParent can be caught and the test can
    // go on. The handler is shared by the whole program, which is why the previous one is put back
    // after the loop.
    auto previous = Engine::SetAssertHandler(
        [](const Engine::AssertFailure& f) { throw std::logic_error(std::string(f.message)); });
    // The object itself, its child and its grandchild would each close a loop in the tree. The
    // grandchild needs a check of the whole chain of parents, not just of the nearest one.
    for (const char* path : {"A", "A/B", "A/B/C"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(a->SetParent(host.Find(path)), std::logic_error);
    }
    Engine::SetAssertHandler(std::move(previous));
    // A refusal has to come before any link is changed: A is still a root and the path down to C
    // is whole.
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(host.Find("A/B/C")->Path(), "A/B/C");
    host.Find("A/B/C")->SetParent(a); // upwards is fine
    EXPECT_EQ(host.Find("A/C")->GetParent(), a);
}

TEST(GameObjectHierarchy, WorldPlaceComposesUpTheParentsAndFollowsAReparent) {
    Engine::HeadlessHost host;
    host.LoadSceneString(
        R"({"objects": [{"name": "P", "position": [10, 0], "rotation": 90, "scale": [2, 2, 1],
        "children": [{"name": "C", "position": [1, 0], "scale": [3, 1, 1]}]}, {"name": "Q"}]})");
    Engine::Transform& child = host.Find("P/C")->transform();
    // Compares within a small distance, because the sine and cosine of a quarter turn aren't exact
    // in floating point.
    auto near = [](Engine::Vector3 a, Engine::Vector3 b) {
        return (a - b).Magnitude() < 1e-4f;
    };
    // (1, 0) scaled by 2 and turned a quarter anticlockwise is (0, 2), then moved by (10, 0).
    EXPECT_TRUE(near(child.Position(), {10, 2, 0})) << child.Position().x << "," << child.Position().y;
    EXPECT_FLOAT_EQ(child.RotationZ(), 90);
    // Scales multiply along the parents, axis by axis: 2 * 3, 2 * 1 and 1 * 1.
    EXPECT_TRUE(near(child.LossyScale(), {6, 2, 1}));
    EXPECT_TRUE(near(child.LocalToWorldMatrix().MultiplyPoint({0, 0, 0}), child.Position()));

    // Setting a world place has to undo the parent's transform. (10, 4) less (10, 0) is (0, 4),
    // turned back a quarter is (4, 0), and divided by the scale of 2 is (2, 0).
    child.SetPosition({10, 4, 0});
    EXPECT_TRUE(near(child.localPosition(), {2, 0, 0}));
    EXPECT_TRUE(near(child.Position(), {10, 4, 0}));

    host.Find("P/C")->SetParent(host.Find("Q")); // the local place is kept, so the world one moves
    EXPECT_TRUE(near(host.Find("Q/C")->transform().Position(), {2, 0, 0}));
}
