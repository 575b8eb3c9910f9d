#pragma once
// Stand-alone login: every request succeeds, the user is "Cheater", no server is asked.
#include "services/account/ILoginService.h"

namespace Tovik {

class LoginMock final : public ILoginService {
public:
    void Login(const std::string& inputName, std::function<void(bool)> callback, bool isOldNick) override;
    void IsHaveServerName(std::function<void(bool)> callback) override;
    std::string GetUserId() const override;
    bool IsLoggedIn() const override { return true; }
    std::string GetUserName() const override;
    void SubmitName(const std::string& name, std::function<void(bool)> callback) override;
    void SubmitCountry(const std::string&) override {}
    bool IsSubmitCountry() const override { return true; }
    // Stays empty after SubmitCountry, although IsSubmitCountry reports true, so callers must cope
    // with an empty country code.
    std::string GetCountry() const override { return {}; }
    // Does nothing: IsLoggedIn still returns true afterwards.
    void LogOut() override {}
};

} // namespace Tovik
