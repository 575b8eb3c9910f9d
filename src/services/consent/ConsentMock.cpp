#include "services/consent/IConsentService.h"

#include "engine/store/PlayerPrefs.h"
#include "services/ServiceFaults.h"

namespace Tovik {

void ConsentMock::CheckConsent(std::function<void(bool)> onConsentState) {
    if (onConsentState) {
        onConsentState(IsHaveConsent());
    }
}

bool ConsentMock::IsHaveConsent() {
    // While a tester asks for consent again, only an acceptance given since counts.
    if (ServiceFaults::ConsentRequiredAgain()) {
        return ServiceFaults::ConsentAcceptedAgain();
    }
    return Engine::PlayerPrefs::HasKey(IS_ACCEPT_CONSENT);
}

void ConsentMock::SetAcceptConsent() {
    Engine::PlayerPrefs::SetInt(IS_ACCEPT_CONSENT, 1);
    Engine::PlayerPrefs::Save();
    if (ServiceFaults::ConsentRequiredAgain()) {
        ServiceFaults::NoteConsentAccepted();
    }
}

} // namespace Tovik
