/*
 * Clones objects through the engine's pools and checks that a copy is independent of its template,
 * is reused after being given back and carries nothing over from its earlier use. Templates come
 * from two places: a JSON file loaded by path, and an object already in the scene. Copies go back
 * through BlueprintHelper::Destroy, which returns them to their pool and really destroys what no
 * pool made.
 */
#include "util/BlueprintHelper.h"
#include "common/FrameworkHost.h"
#include "common/TempDir.h"
#include "engine/store/BuildSettings.h"
#include "engine/scene/ObjectPools.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace {

using Tovik::BlueprintHelper;

// A coin: a button whose target graphic and click both point inside the fragment; its click
// switches the coin off through its own effect.
constexpr const char* COIN = R"({"objects": [{"name": "Coin", "position": [1, 2, 0],
  "components": [{"type": "RectTransform", "sizeDelta": [80, 80]},
    {"type": "EffectUI", "action": "HIDE"},
    {"type": "Button", "targetGraphic": "Coin/Label", "onClick": [{"target": "Coin", "method": "EffectUI.TestEffect"}]}],
  "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "1"}]}]}]})";

class Blueprints : public ::testing::Test {
protected:
    Blueprints() {
        std::filesystem::create_directories(assets / "resources");
        // The file and the assets root must be in place before a test asks the pools for the
        // template, since its path is relative to that root.
        TestSupport::WriteFile(assets / "resources/coin.json", COIN);
        Engine::Assets::SetRoot(assets.Path());
        host.LoadSceneString(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
            {"type": "Canvas"}], "children": [{"name": "Slot", "components": [{"type": "RectTransform",
            "anchoredPosition": [10, 20], "sizeDelta": [30, 40]}]}]}]})",
                             "blueprints");
    }
    // Declared before the host, so it is destroyed after it: the asset folder is still there while
    // the host shuts down.
    TestSupport::TempDir assets;
    TestSupport::FrameworkHost host;
};

TEST_F(Blueprints, AMissingTemplateIsOneLineAndNoPool) {
    BlueprintHelper::SetUpBlueprint(nullptr, 3);
    EXPECT_EQ(BlueprintHelper::Clone(nullptr), nullptr);
    // Setting up and cloning each log the same text, which makes two lines.
    EXPECT_EQ(host.CountLog("blueprint is null"), 2);
    EXPECT_EQ(Engine::ObjectPools::Current().Template("resources/nothing.json"), nullptr);
    EXPECT_EQ(host.Logs().back().type, Engine::LogType::Error);
}

TEST_F(Blueprints, ACloneIsADeepCopyWhoseReferencesPointIntoIt) {
    Engine::GameObject* tpl = Engine::ObjectPools::Current().Template("resources/coin.json");
    ASSERT_NE(tpl, nullptr);
    Engine::GameObject* coin = BlueprintHelper::Clone(tpl, host.Find("Canvas"));
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin, tpl);
    EXPECT_TRUE(coin->activeInHierarchy());
    EXPECT_EQ(coin->transform().localPosition(), Engine::Vector3(1, 2, 0));
    auto* button = coin->GetComponent<Engine::Button>();
    // The JSON names "Coin/Label" by path. In the copy the reference must lead to the copy's own
    // label, or its button would act on the template.
    EXPECT_EQ(button->targetGraphic.Get(), coin->FindChild("Label")->GetComponent<Engine::Text>());
    button->Press();
    EXPECT_FALSE(coin->activeSelf()) << "the copy's click acts on the copy";
    EXPECT_TRUE(tpl->activeSelf()) << "the template is left alone";
    EXPECT_FALSE(tpl->activeInHierarchy()) << "a loaded template never runs";
}

TEST_F(Blueprints, AGivenBackCopyIsTheNextOneAndLeavesNothingOfItsLastUse) {
    Engine::GameObject* slot = host.Find("Canvas/Slot");
    BlueprintHelper::SetUpBlueprint(slot, 2);
    EXPECT_EQ(Engine::ObjectPools::Current().Find(*slot)->IdleCount(), 2u);
    Engine::GameObject* first = BlueprintHelper::CloneRectTransform(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), slot->GetParent());
    auto* rect = first->GetComponent<Engine::RectTransform>();
    rect->anchoredPosition = {500, 500};
    rect->sizeDelta = {1, 1};
    // Takes the copy out of the canvas, so the next clone shows whether the parent is set anew.
    first->SetParent(nullptr);
    BlueprintHelper::Destroy(first);
    EXPECT_FALSE(first->activeSelf());

    // Moves the template after the pool was filled. The next copy must stand at 15, 25, so its
    // place is read at clone time, and its size must return from 1, 1 to 30, 40.
    slot->GetComponent<Engine::RectTransform>()->anchoredPosition = {15, 25};
    Engine::GameObject* again = BlueprintHelper::CloneRectTransform(slot);
    EXPECT_EQ(again, first) << "the copy given back is reused";
    EXPECT_EQ(again->GetParent(), slot->GetParent());
    EXPECT_EQ(again->GetComponent<Engine::RectTransform>()->anchoredPosition, Engine::Vector2(15, 25));
    EXPECT_EQ(again->GetComponent<Engine::RectTransform>()->sizeDelta, Engine::Vector2(30, 40));
}

TEST_F(Blueprints, DestroyingAnObjectNoPoolMadeDestroysItWithAWarning) {
    Engine::GameObject* slot = host.Find("Canvas/Slot");
    BlueprintHelper::Destroy(slot);
    // The object is looked for only after a frame has passed, so the test does not ask for it to
    // vanish within the call.
    host.Step();
    EXPECT_EQ(host.Find("Canvas/Slot"), nullptr);
    EXPECT_EQ(host.CountLog("BlueprintHelper.Destroy: Canvas/Slot came from no pool: destroyed"), 1);
}

} // namespace
