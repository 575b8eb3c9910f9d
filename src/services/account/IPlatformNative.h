/*
 * Interface to the phone features the game calls directly. Nothing here returns a value: the two
 * dialogs hand their answer to a bool callback, and the other calls report nothing back.
 */
#pragma once
// The phone's own dialogs, sharing sheet, preloader and mail composer.
#include <functional>
#include <string>

namespace Engine {
// A forward declaration is enough, since only a pointer to the texture is passed.
class Texture2D;
}

namespace Tovik {

class IPlatformNative {
public:
    virtual ~IPlatformNative() = default;

    virtual void Share(const std::string& title, const std::string& message) = 0;
    // image: may be null; not owned.
    virtual void Share(const std::string& title, const std::string& message,
                       const Engine::Texture2D* image) = 0;
    virtual void ShowPreloader() = 0;
    virtual void HidePreloader() = 0;
    virtual void SendMail(const std::string& title, const std::string& message,
                          const std::string& address) = 0;
    // The callback may run before this call returns, as it does in PlatformNativeMock, so have the
    // caller's state ready beforehand.
    virtual void ShowConfirm(const std::string& title, const std::string& message,
                             std::function<void(bool)> callback, const std::string& positiveBtnText,
                             const std::string& negativeBtnText) = 0;
    virtual void ShowAlert(const std::string& title, const std::string& message,
                           std::function<void(bool)> callback, const std::string& btnText) = 0;
};

} // namespace Tovik
