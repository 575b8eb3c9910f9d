/*
 * Shows a loading view, asks the consent service for the stored answer, then either finishes at
 * once or shows the panel and waits for the accept button. Both ways go through Accept, which
 * stores the acceptance, hides the canvas and runs the callback given to StartGetConsent. A
 * further StartGetConsent replaces the callback and the service and begins anew.
 */
#include "services/consent/ConsentController.h"

#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/store/PlayerPrefs.h"

namespace Tovik {

namespace {

void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (Engine::GameObject* go = object.Get()) {
        go->SetActive(active);
    }
}

// Only a web address goes to the browser: anything else could be taken as an option or a file.
bool IsWebAddress(std::string_view url) {
    const bool scheme = url.starts_with("http://") || url.starts_with("https://");
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and be refused
    // as control characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f || c == ' ') {
            return false;
        }
    }
    return scheme;
}

} // namespace

std::string ConsentController::PrivacyUrl() {
    return Engine::BuildSettings::GetOr("consent.privacy_url", "");
}

// Checks every field instead of stopping at the first unset one, so a single run logs them all.
bool ConsentController::CheckFields() const {
    bool ok = true;
    auto need = [&](bool set, const char* field) {
        if (!set) {
            Engine::Debug::LogError("ConsentController: " + gameObject().Path() + ": the scene field " +
                                    field + " is not set");
            ok = false;
        }
    };
    need(static_cast<bool>(canvasConsent), "canvasConsent");
    need(static_cast<bool>(loadingObj), "loadingObj");
    need(static_cast<bool>(panelConsent), "panelConsent");
    need(static_cast<bool>(btnConsentURL), "btnConsentURL");
    need(static_cast<bool>(btnAccept), "btnAccept");
    return ok;
}

void ConsentController::StartGetConsent(const ServicesConfig*, std::function<void()> onGetDone) {
    CheckFields();
    m_OnGetDone = std::move(onGetDone);
    m_Done = false;
    SetActive(canvasConsent, true);
    SetActive(panelConsent, false);
    SetActive(loadingObj, true);
    m_ConsentService = std::make_unique<ConsentMock>();
    // ConsentMock answers before this call returns, so the callback, the flag and the views must
    // be set up first. Done afterwards, SetActive would show the canvas again after a stored
    // consent had hidden it.
    m_ConsentService->CheckConsent([this](bool isHaveConsent) { OnConsentState(isHaveConsent); });
}

void ConsentController::OnConsentState(bool isHaveConsent) {
    if (isHaveConsent) {
        Accept();
        return;
    }
    SetActive(panelConsent, true);
    SetActive(loadingObj, false);
    Engine::Ref<ConsentController> self(this);
    if (Engine::Button* privacy = btnConsentURL.Get()) {
        // Clearing first keeps a second run from stacking handlers, which would open the page
        // twice per tap.
        privacy->onClick.RemoveAllListeners();
        privacy->onClick.AddListener([self] {
            if (ConsentController* c = self.Get()) {
                c->OpenPrivacyPage();
            }
        });
    }
    if (Engine::Button* accept = btnAccept.Get()) {
        accept->onClick.RemoveAllListeners();
        accept->onClick.AddListener([self] {
            if (ConsentController* c = self.Get()) {
                c->Accept();
            }
        });
    }
}

void ConsentController::Accept() {
    // Taps that arrive before the panel hides accept nothing more.
    if (m_Done) {
        return;
    }
    m_ConsentService->SetAcceptConsent();
    // Reads the record back before going on. On failure m_Done stays false and the panel stays up,
    // so another tap tries again.
    if (!m_ConsentService->IsHaveConsent()) {
        Engine::Debug::LogError("ConsentController: the acceptance could not be stored; the game waits");
        return;
    }
    m_Done = true;
    SetActive(canvasConsent, false);
    // The callback is moved to a local and the member cleared before the call, so a callback that
    // starts another run can store a new one without it being wiped.
    if (auto done = std::move(m_OnGetDone)) {
        m_OnGetDone = nullptr;
        done();
    }
}

void ConsentController::OpenPrivacyPage() {
    const std::string url = PrivacyUrl();
    if (!IsWebAddress(url)) {
        Engine::Debug::LogError(
            "ConsentController: the privacy address is not an http or https address; nothing opened");
        return;
    }
    Engine::Application::OpenURL(url);
}

void ConsentController::Update() {
    // The spinner's turn waits for the transform hierarchy's rotation.
}

} // namespace Tovik
