#pragma once
// Account login. The local build binds a mock that always answers as a logged-in user.
#include <functional>
#include <string>

namespace Tovik {

class ILoginService {
public:
    virtual ~ILoginService() = default;

    virtual void Login(const std::string& inputName, std::function<void(bool)> callback, bool isOldNick) = 0;
    virtual void IsHaveServerName(std::function<void(bool)> callback) = 0;
    virtual std::string GetUserId() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::string GetUserName() const = 0;
    virtual void SubmitName(const std::string& name, std::function<void(bool)> callback) = 0;
    virtual void SubmitCountry(const std::string& countryCode) = 0;
    virtual bool IsSubmitCountry() const = 0;
    virtual std::string GetCountry() const = 0;
    virtual void LogOut() = 0;
};

} // namespace Tovik
