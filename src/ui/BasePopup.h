#pragma once
// A screen that scales a central panel in and out over a darkening backdrop and closes from its
// own close button. Main thread only.
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"
#include "ui/ScreenUI.h"

#include <boost/describe.hpp>
#include <string>

namespace Tovik {

class BasePopup : public ScreenUI {
public:
    Engine::Ref<Engine::Button> btnClose;
    Engine::Ref<Engine::GameObject> blackPanel;
    Engine::Ref<Engine::GameObject> mainPanel;
    bool isHaveAnim = true;
    bool isShowBlackPanel = true;

    void Show() override;
    void Hide() override;
    // "Anim" + the popup object's instance number: the tag of the panel animation.
    std::string TweenId() const;

    void Awake() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(BasePopup, (ScreenUI),
                         (btnClose, blackPanel, mainPanel, isHaveAnim, isShowBlackPanel), (), ())

protected:
    // What the close button does.
    virtual void OnHideClick();

private:
    static constexpr float TWEEN_TIME = 0.5f;
};

} // namespace Tovik
