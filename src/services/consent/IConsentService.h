#pragma once
// Whether the player accepted the data-use terms, and remembering that they did. Main thread only.
#include <functional>

namespace Tovik {

class IConsentService {
public:
    virtual ~IConsentService() = default;
    // Calls onConsentState (when set) with IsHaveConsent().
    virtual void CheckConsent(std::function<void(bool)> onConsentState) = 0;
    virtual bool IsHaveConsent() = 0;
    virtual void SetAcceptConsent() = 0;
};

// The device's own record of the acceptance: one integer setting whose presence alone counts.
class ConsentMock final : public IConsentService {
public:
    static constexpr const char* IS_ACCEPT_CONSENT = "IS_ACCEPT_CONSENT";

    void CheckConsent(std::function<void(bool)> onConsentState) override;
    bool IsHaveConsent() override;
    // Stores 1 and commits the stored settings at once.
    void SetAcceptConsent() override;
};

} // namespace Tovik
