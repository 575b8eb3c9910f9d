#pragma once
// Native dialogs that only log what they would show; every dialog answers as if confirmed.
// The three platform variants behave identically.
#include "services/account/IPlatformNative.h"

namespace Tovik {

class PlatformNativeMock : public IPlatformNative {
public:
    void Share(const std::string& title, const std::string& message) override;
    void Share(const std::string& title, const std::string& message, const Engine::Texture2D* image) override;
    void ShowPreloader() override;
    void HidePreloader() override;
    void SendMail(const std::string& title, const std::string& message, const std::string& address) override;
    void ShowConfirm(const std::string& title, const std::string& message, std::function<void(bool)> callback,
                     const std::string& positiveBtnText, const std::string& negativeBtnText) override;
    void ShowAlert(const std::string& title, const std::string& message, std::function<void(bool)> callback,
                   const std::string& btnText) override;
};

class AndroidNativeMock final : public PlatformNativeMock {};
class IOSNativeMock final : public PlatformNativeMock {};
class EditorNativeMock final : public PlatformNativeMock {};

} // namespace Tovik
