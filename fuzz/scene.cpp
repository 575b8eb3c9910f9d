// The scene loader on arbitrary text, with every framework and game component class known: a
// scene loads and tears down cleanly, or fails with one error naming the text and leaves nothing
// of itself behind.
#include "common/FuzzSupport.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/SceneFields.h"
#include "engine/scene/World.h"
#include "kit/FrameworkRegistry.h"

#include <cstdlib>

using FuzzSupport::Check;

namespace {

size_t CountObjects() {
    size_t count = 0;
    Engine::World::Get().VisitObjects(true, [&](const Engine::GameObject&) {
        ++count;
        return true;
    });
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Components that would open a browser or a mail app only say so.
        setenv("TOVIK_NO_OPEN", "1", 1);
        return true;
    }();
    (void)quiet;
    // A world of its own for each input: its data folder, settings and framework statics fresh.
    Engine::HeadlessHost host;
    Tovik::RegisterFrameworkComponents();
    Tovik::ResetFrameworkStatics();
    const size_t scenesBefore = Engine::World::Get().Scenes().size();
    const size_t objectsBefore = CountObjects();
    try {
        host.LoadSceneString(FuzzSupport::Text(data, size), "fuzz");
    } catch (const Engine::SceneLoadError& e) {
        Check(std::string_view(e.what()).starts_with("fuzz.json: "), "an error that does not name the scene");
        Check(Engine::World::Get().Scenes().size() == scenesBefore, "a failed scene stayed loaded");
        Check(CountObjects() == objectsBefore, "objects of a failed scene stayed behind");
    }
    return 0;
}
