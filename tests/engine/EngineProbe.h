#pragma once
// A component that writes every lifecycle call it gets to one journal, so a test can compare
// the order of calls across objects; `react` lets a test act from inside a hook.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"

#include <boost/describe.hpp>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace EngineTest {

std::vector<std::string>& Journal();
// The journal's lines whose hook is one of `hooks` ("Name.Hook").
std::vector<std::string> JournalOf(std::initializer_list<std::string_view> hooks);

class Probe : public Engine::Component {
public:
    // Scene fields, one of each kind the loader reads.
    int number = 0;
    std::string label;
    float speed = 0;
    std::vector<int> values;
    Engine::Ref<Engine::GameObject> target;
    Engine::Ref<Probe> peer;

    std::function<void(Probe&, std::string_view hook)> react;

    // The label when set, else the object's name.
    std::string Who() const;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnApplicationPause(bool pause) override { Note(pause ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    BOOST_DESCRIBE_CLASS(Probe, (), (number, label, speed, values, target, peer), (), ())

private:
    void Note(std::string_view hook);
};

// Registers Probe as "Probe" (and the engine's Camera as "Camera") and clears the journal.
void ResetProbes();

} // namespace EngineTest
