/*
 * Loads the shipped main scene in a host, runs two frames, then checks that a controller, a pooled
 * group, the camera height and event dispatch are all in place. The editor switch is set before
 * the load, so the scene's components already wake up with it.
 */
#include "common/FrameworkHost.h"
#include "engine/Application.h"
#include "engine/BuildSettings.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "framework/Templates.h"

#include <gtest/gtest.h>

using namespace Tovik;

TEST(MainSceneTest, ShippedSceneRunsTheSpine) {
    TestSupport::FrameworkHost host;
    Engine::Application::SetEditor(true);
    host.LoadSceneFile(Engine::Assets::Root() / "scenes" / "main.json");
    host.Step(2);
    EXPECT_TRUE(host.HasLog("EventController Awake"));
    EXPECT_TRUE(host.HasLog("EventController Start"));
    EXPECT_NE(Controllers::Get<_EmptyController>(), nullptr);
    EXPECT_NE(Pool::Get<_EmptyGroup>(), nullptr);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamHeight, 19.2f);
    EventController::RaiseEvent(EventList::NONE);
    EXPECT_TRUE(host.HasLog("event none"));
}
