#pragma once
// Animated show and hide of a UI object: an object carries an EffectUI for its show, its hide, or
// both, and DoShowHide runs the one that fits or switches the object at once. Main thread only.
#include "engine/scene/Component.h"
#include "engine/time/Ease.h"

#include <boost/describe.hpp>
#include <functional>
#include <string>

namespace Engine {
class GameObject;
}

namespace Tovik {

class EffectUI : public Engine::Component {
public:
    enum class ActionType { SHOW = 0, HIDE = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(ActionType, SHOW, HIDE)
    enum class EffectType { INSTANTLY = 0, GROUP_CANVAS_FADE = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(EffectType, INSTANTLY, GROUP_CANVAS_FADE)

    ActionType action = ActionType::SHOW;
    EffectType effect = EffectType::INSTANTLY;
    Engine::Ease ease = Engine::Ease::InQuad;
    float time = 0.3f;
    // Called with the show flag once the show or hide is complete; set at run time.
    std::function<void(bool)> onDone;

    // Shows or hides `obj` with the last of its effects for that action, or at once without
    // one, then calls onDone(isShow) (before returning, for an instant switch).
    static void DoShowHide(Engine::GameObject* obj, bool isShow, std::function<void(bool)> onDone);
    // Stops, without completing them, the show and hide animations running on `obj`.
    static void KillEffects(const Engine::GameObject& obj);
    // An instant show after a stopped fade: an object whose opacity a fade of its own drives is
    // made fully opaque again (an authored opacity without a fade is left alone).
    static void RestoreOpacity(Engine::GameObject& obj);
    // Runs this component's own effect on its object, with no callback.
    void TestEffect();
    // "EffectUI_" + action name + the object's instance number: the tag of its animations.
    std::string EffectId() const;

    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(EffectUI, (), (action, effect, ease, time, TestEffect), (), ())

private:
    static std::string IdFor(ActionType action, const Engine::GameObject& obj);
    void Run(bool isShow);
};

} // namespace Tovik
