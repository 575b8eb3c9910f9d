/*
 * Replaces native dialogs and sharing with log lines. Both dialogs go through one helper that logs
 * and then confirms, while the remaining calls log only their own name and none of their
 * arguments.
 */
#include "services/account/PlatformNativeMock.h"

#include "engine/core/Debug.h"

namespace Tovik {
namespace {

// Logs the kind and then the text, for example "ShowAlert" followed by "Title : Message". The
// callback runs last and inside the call, so whatever it logs comes after the dialog's own lines.
void Dialog(std::string_view kind, const std::string& title, const std::string& message,
            const std::function<void(bool)>& callback) {
    Engine::Debug::Log(kind);
    Engine::Debug::Log(title + " : " + message);
    if (callback) {
        callback(true);
    }
}

} // namespace

void PlatformNativeMock::Share(const std::string&, const std::string&) {
    Engine::Debug::Log("Share");
}

// The image is never touched, so null is fine here.
void PlatformNativeMock::Share(const std::string&, const std::string&, const Engine::Texture2D*) {
    Engine::Debug::Log("Share image");
}

void PlatformNativeMock::ShowPreloader() {
    Engine::Debug::Log("ShowPreloader");
}

void PlatformNativeMock::HidePreloader() {
    Engine::Debug::Log("HidePreloader");
}

void PlatformNativeMock::SendMail(const std::string&, const std::string&, const std::string&) {
    Engine::Debug::Log("SendMail");
}

// The button texts are neither logged nor used, and the negative answer cannot be produced with
// this class.
void PlatformNativeMock::ShowConfirm(const std::string& title, const std::string& message,
                                     std::function<void(bool)> callback, const std::string&,
                                     const std::string&) {
    Dialog("ShowConfirm", title, message, callback);
}

void PlatformNativeMock::ShowAlert(const std::string& title, const std::string& message,
                                   std::function<void(bool)> callback, const std::string&) {
    Dialog("ShowAlert", title, message, callback);
}

} // namespace Tovik
