/*
 * Checks that the game is held at the consent screen until the player accepts, and that the
 * acceptance is remembered. The tests load a small scene, step frames and press its buttons
 * directly, then read EventController's IsCollected as the sign that the game may go on. A later
 * launch is imitated by unloading the scenes and resetting EventController's statics while the
 * stored preferences stay. The privacy button is tested apart from acceptance, with bad addresses
 * and with no program to open a good one.
 */
#include "common/FrameworkHost.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/scene/World.h"
#include "framework/EventController.h"
#include "services/consent/ConsentController.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tovik;

namespace {

// The paths in the component's fields have to match the child names below, and the tests look
// objects up by the same paths. Canvas starts inactive while Loading and Panel are active in
// themselves, so a visible Panel and a hidden Loading are both the controller's doing.
constexpr const char* kScene = R"({"objects": [
  {"name": "Consent", "components": [{"type": "ConsentController", "canvasConsent": "Consent/Canvas",
     "loadingObj": "Consent/Canvas/Loading", "panelConsent": "Consent/Canvas/Panel",
     "btnConsentURL": "Consent/Canvas/Panel/Privacy", "btnAccept": "Consent/Canvas/Panel/Accept"}],
   "children": [{"name": "Canvas", "active": false, "children": [
     {"name": "Loading"},
     {"name": "Panel", "children": [{"name": "Privacy", "components": [{"type": "Button"}]},
                                     {"name": "Accept", "components": [{"type": "Button"}]}]}]}]},
  {"name": "EventController", "components": [{"type": "EventController"}],
   "children": [{"name": "Empty", "components": [{"type": "_EmptyController"}]}]}
]})";

class ConsentTest : public ::testing::Test {
protected:
    // Set again before every test because the environment belongs to the process and one test
    // below removes the variable.
    void SetUp() override { setenv("TOVIK_NO_OPEN", "1", 1); }
    // Drops the privacy address that a test may have set, so the next one starts from the
    // configured value.
    void TearDown() override { Engine::BuildSettings::Reset(); }
    // The path must exist in the loaded scene. An inactive parent makes this false even if the
    // object itself is active.
    bool Active(const char* path) { return host.Find(path)->activeInHierarchy(); }
    Engine::Button& ButtonAt(const char* path) { return *host.Find(path)->GetComponent<Engine::Button>(); }
    TestSupport::FrameworkHost host;
};

TEST_F(ConsentTest, AFreshInstallIsHeldUntilAcceptAndTheNextLaunchIsNot) {
    host.LoadSceneString(kScene);
    host.Step();
    ASSERT_TRUE(EventController::Instance());
    EXPECT_FALSE(EventController::Instance()->IsCollected());
    EXPECT_TRUE(Active("Consent/Canvas/Panel"));
    EXPECT_FALSE(Active("Consent/Canvas/Loading"));

    ButtonAt("Consent/Canvas/Panel/Privacy").Press();
    ButtonAt("Consent/Canvas/Panel/Privacy").Press();
    EXPECT_EQ(Engine::Application::LastOpenedURL(), "https://tovik.example/privacy");
    // Reading the policy, even twice, does not count as consent.
    EXPECT_FALSE(EventController::Instance()->IsCollected());

    // A double tap accepts once.
    ButtonAt("Consent/Canvas/Panel/Accept").Press();
    ButtonAt("Consent/Canvas/Panel/Accept").Press();
    EXPECT_TRUE(EventController::Instance()->IsCollected());
    EXPECT_FALSE(Active("Consent/Canvas"));
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey(ConsentMock::IS_ACCEPT_CONSENT));

    // The next launch on the same device passes straight through, in the same frame.
    Engine::World::Get().UnloadScenes();
    // The statics are cleared after the scenes are gone. The preferences are left alone, so the
    // stored acceptance is what lets the second launch through.
    EventController::ResetStatics();
    host.LoadSceneString(kScene);
    host.Step();
    EXPECT_TRUE(EventController::Instance()->IsCollected());
    EXPECT_FALSE(Active("Consent/Canvas"));
}

TEST_F(ConsentTest, APrivacyAddressThatIsNotAWebAddressOpensNothing) {
    const char* bad[] = {"-n http://x", "file:///etc/passwd", "javascript:alert(1)", "https://a b", ""};
    for (const char* url : bad) {
        Engine::BuildSettings::Set("consent.privacy_url", url);
        // Without this, the message logged for the previous address would satisfy the check for
        // the next one.
        host.ClearLogs();
        host.LoadSceneString(kScene);
        host.Step();
        // The last opened address is compared with its value just before the press, so the check
        // does not depend on what was opened earlier.
        const std::string before = Engine::Application::LastOpenedURL();
        ButtonAt("Consent/Canvas/Panel/Privacy").Press();
        EXPECT_EQ(Engine::Application::LastOpenedURL(), before) << url;
        EXPECT_TRUE(host.HasLog(
            "ConsentController: the privacy address is not an http or https address; nothing opened"))
            << url;
        Engine::World::Get().UnloadScenes();
        EventController::ResetStatics();
    }
}

// Nothing on the PATH opens addresses: the player still learns where the policy is.
TEST_F(ConsentTest, WithoutABrowserOpenerThePrivacyAddressIsInTheLog) {
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", host.DataDir().c_str(), 1);
    unsetenv("TOVIK_NO_OPEN");
    host.LoadSceneString(kScene);
    host.Step();
    ButtonAt("Consent/Canvas/Panel/Privacy").Press();
    // Restored right after the press, since the changed PATH would otherwise affect the rest of
    // the process.
    setenv("PATH", path.c_str(), 1);
    bool told = false;
    for (const auto& line : host.Logs()) {
        // The address has to appear in a warning; a plain log line with it would not count.
        told = told || (line.type == Engine::LogType::Warning &&
                        line.message.find("https://tovik.example/privacy") != std::string::npos);
    }
    EXPECT_TRUE(told);
}

TEST_F(ConsentTest, UnsetSceneReferencesAreNamedAndTheGameStaysHeld) {
    host.LoadSceneString(R"({"objects": [
      {"name": "Consent", "components": [{"type": "ConsentController"}]},
      {"name": "EventController", "components": [{"type": "EventController"}]}]})");
    // Three frames are stepped to show that the hold lasts and is not just a late start.
    host.Step(3);
    EXPECT_TRUE(host.HasLog("ConsentController: Consent: the scene field btnAccept is not set"));
    EXPECT_TRUE(host.HasLog("ConsentController: Consent: the scene field canvasConsent is not set"));
    EXPECT_FALSE(EventController::Instance()->IsCollected());
}

} // namespace
