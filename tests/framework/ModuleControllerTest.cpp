/*
 * Checks what loading a ModuleController does to engine-wide state: the log filter, the frame rate
 * and the single persistent instance. Each scenario makes its own host, stores the preference and
 * editor flag, and only then loads the holder scene. The results are read straight after the load,
 * with no frame stepped.
 */
#include "framework/ModuleController.h"
#include "common/FrameworkHost.h"
#include "engine/core/Application.h"
#include "engine/store/PlayerPrefs.h"

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

constexpr const char* kHolder =
    R"({"objects": [{"name": "Modules", "components": [{"type": "ModuleController"}]}]})";

TEST(ModuleControllerTest, LogFilterFollowsTheStoredSwitchThenTheEditor) {
    struct Case {
        const char* name;
        // Empty means the key is never written, which is a different case from a stored 0.
        std::optional<int> stored;
        bool editor;
        Engine::LogType expected;
    };
    const Case cases[] = {
        {"switch on, device", 1, false, Engine::LogType::Log},
        {"switch 2 counts as off", 2, false, Engine::LogType::Warning},
        {"switch off, editor", 0, true, Engine::LogType::Log},
        {"no switch, device", std::nullopt, false, Engine::LogType::Warning},
        {"no switch, editor", std::nullopt, true, Engine::LogType::Log},
    };
    for (const auto& c : cases) {
        TestSupport::FrameworkHost host;
        if (c.stored) {
            Engine::PlayerPrefs::SetInt(ModuleController::LOG_ENABLED_KEY, *c.stored);
        }
        Engine::Application::SetEditor(c.editor);
        host.LoadSceneString(kHolder);
        EXPECT_EQ(Engine::Debug::FilterLogType(), c.expected) << c.name;
        EXPECT_EQ(Engine::Application::TargetFrameRate(), 60) << c.name;
    }
}

TEST(ModuleControllerTest, ALaterHolderRemovesItselfAtOnce) {
    TestSupport::FrameworkHost host;
    host.LoadSceneString(kHolder, "first");
    ModuleController* first = ModuleController::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().IsPersistent());

    host.LoadSceneString(kHolder, "second");
    EXPECT_EQ(ModuleController::Instance(), first);
    // Counted without stepping a frame, so the later holder has to be gone by the end of the load,
    // not at a frame's end.
    EXPECT_EQ(Engine::World::Get().FindObjectsOfType<ModuleController>().size(), 1u);
}

} // namespace
