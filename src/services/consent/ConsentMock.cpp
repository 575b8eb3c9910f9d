#include "services/consent/IConsentService.h"

#include "engine/PlayerPrefs.h"

namespace Tovik {

void ConsentMock::CheckConsent(std::function<void(bool)> onConsentState) {
    if (onConsentState) {
        onConsentState(IsHaveConsent());
    }
}

bool ConsentMock::IsHaveConsent() {
    return Engine::PlayerPrefs::HasKey(IS_ACCEPT_CONSENT);
}

void ConsentMock::SetAcceptConsent() {
    Engine::PlayerPrefs::SetInt(IS_ACCEPT_CONSENT, 1);
    Engine::PlayerPrefs::Save();
}

} // namespace Tovik
