/*
 * Loads one small scene into a headless host and checks what component lookups return, and in
 * which order. Every probe in the scene carries its own label, so results are compared as lists of
 * labels, and a table of cases runs the lookups one after another on the same objects. Because the
 * cases share that scene, one that changes it has to put it back before the next runs.
 */
#include "EngineProbe.h"

#include "engine/render/Camera.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

// The scene holds none of these, so a search for it has to end in null even with inactive objects
// included.
struct Absent : Engine::Component {};

Strings Names(const std::vector<Probe*>& probes) {
    Strings out;
    for (const Probe* p : probes) {
        out.push_back(p->Who());
    }
    return out;
}

// Null becomes an empty list, so a lookup that finds nothing is compared with {} like any other
// result.
Strings Name(const Probe* p) {
    return p ? Strings{p->Who()} : Strings{};
}

TEST(Lookups, FindTheFirstOrEveryComponentDepthFirstInSceneOrder) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [
        {"name": "Root", "components": [{"type": "Probe", "label": "r"}], "children": [
            {"name": "A", "components": [{"type": "Probe", "label": "a1"}, {"type": "Probe", "label": "a2"}],
             "children": [{"name": "Hidden", "active": false, "components": [{"type": "Probe", "label": "h"}],
                           "children": [{"name": "Deep", "components": [{"type": "Probe", "label": "d"}]}]}]},
            {"name": "B", "tag": "MainCamera", "components": [{"type": "Camera"},
                                                              {"type": "Probe", "label": "b", "enabled": false}]}]},
        {"name": "Other", "components": [{"type": "Probe", "label": "o"}]}]})");
    Engine::GameObject& root = *host.Find("Root");
    Engine::GameObject& a = *host.Find("Root/A");
    Engine::GameObject& hidden = *host.Find("Root/A/Hidden");

    struct Case {
        const char* what;
        std::function<Strings()> run;
        Strings expected;
    };
    // Deep is not switched off itself, but its parent Hidden is, so active-only searches skip both
    // h and d. With inactive objects included, h and d come before b, because A's whole subtree is
    // finished before its sibling B.
    const Case cases[] = {
        {"first on an object", [&] { return Name(a.GetComponent<Probe>()); }, {"a1"}},
        {"every on an object", [&] { return Names(a.GetComponents<Probe>()); }, {"a1", "a2"}},
        {"in children, active only: a disabled component still counts",
         [&] { return Names(root.GetComponentsInChildren<Probe>()); },
         {"r", "a1", "a2", "b"}},
        {"in children, inactive too",
         [&] { return Names(root.GetComponentsInChildren<Probe>(true)); },
         {"r", "a1", "a2", "h", "d", "b"}},
        {"first in children starts with the object itself",
         [&] { return Name(a.GetComponentInChildren<Probe>()); },
         {"a1"}},
        {"first in children of an inactive object, active only",
         [&] { return Name(hidden.GetComponentInChildren<Probe>()); },
         {}},
        {"first in children of an inactive object, inactive too",
         [&] { return Name(hidden.GetComponentInChildren<Probe>(true)); },
         {"h"}},
        {"every loaded object, active only",
         [&] { return Names(Engine::FindObjectsOfType<Probe>()); },
         {"r", "a1", "a2", "b", "o"}},
        {"every loaded object, inactive too",
         [&] { return Names(Engine::FindObjectsOfType<Probe>(true)); },
         {"r", "a1", "a2", "h", "d", "b", "o"}},
        {"first loaded object", [&] { return Name(Engine::FindObjectOfType<Probe>()); }, {"r"}},
        {"first loaded, inactive only beyond reach",
         [&] {
             // With Root off, r, a1, a2 and b are out of reach and o is the first one left. Root
             // must come back on, as the camera checks after the table look for an active object
             // below it.
             host.Find("Root")->SetActive(false);
             Strings out = Name(Engine::FindObjectOfType<Probe>());
             host.Find("Root")->SetActive(true);
             return out;
         },
         {"o"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }

    EXPECT_EQ(Engine::FindObjectOfType<Engine::Camera>(),
              host.Find("Root/B")->GetComponent<Engine::Camera>());
    EXPECT_EQ(Engine::Camera::Main(), host.Find("Root/B")->GetComponent<Engine::Camera>());
    EXPECT_EQ(Engine::FindObjectOfType<Absent>(true), nullptr);
    EXPECT_EQ(hidden.Path(), "Root/A/Hidden");
    EXPECT_EQ(root.FindPath("A/Hidden/Deep"), host.Find("Root/A/Hidden/Deep"));
    EXPECT_EQ(host.Find("Root/Nope"), nullptr);
}

} // namespace
