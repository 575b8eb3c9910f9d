#pragma once
// Holds the framework at start-up until the player has accepted the data-use terms once: a
// panel with a privacy-policy button and an accept button, shown only while no acceptance is
// stored. Not collected by the event controller; it calls back when consent is known. Main
// thread only.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "framework/IEventBehaviour.h"
#include "services/consent/IConsentService.h"

#include <boost/describe.hpp>
#include <functional>
#include <memory>

namespace Tovik {

class ConsentController : public Engine::Component, public IConsentHold {
public:
    // The spinner's turn about (0, 0, -1), in degrees per second of unscaled time.
    static constexpr float SPINNER_DEGREES_PER_SECOND = 150.0f;

    Engine::Ref<Engine::GameObject> canvasConsent;
    Engine::Ref<Engine::GameObject> loadingObj;
    Engine::Ref<Engine::GameObject> panelConsent;
    Engine::Ref<Engine::Button> btnConsentURL;
    Engine::Ref<Engine::Button> btnAccept;

    // onGetDone runs exactly once, once acceptance is stored.
    void StartGetConsent(const ServicesConfig* config, std::function<void()> onGetDone) override;
    void Update() override;

    IConsentService* ConsentService() const { return m_ConsentService.get(); }
    // The privacy page's address: the setting "consent.privacy_url".
    static std::string PrivacyUrl();

    BOOST_DESCRIBE_CLASS(ConsentController, (),
                         (canvasConsent, loadingObj, panelConsent, btnConsentURL, btnAccept), (), ())

private:
    void OnConsentState(bool isHaveConsent);
    void Accept();
    void OpenPrivacyPage();
    bool CheckFields() const;

    std::unique_ptr<IConsentService> m_ConsentService;
    std::function<void()> m_OnGetDone;
    bool m_Done = false;
};

// The platform's tracking-authorization prompt is not shown by this game.
class AppTrackingTransparencyExample : public Engine::Component {};

} // namespace Tovik
