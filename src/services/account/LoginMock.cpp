/*
 * Gives fixed answers to login requests, calling back before the request returns.
 */
#include "services/account/LoginMock.h"

namespace Tovik {
namespace {

// The check allows requests without a callback; invoking an empty std::function would throw
// std::bad_function_call.
void Answer(const std::function<void(bool)>& callback, bool result) {
    if (callback) {
        callback(result);
    }
}

} // namespace

void LoginMock::Login(const std::string&, std::function<void(bool)> callback, bool) {
    Answer(callback, true);
}

void LoginMock::IsHaveServerName(std::function<void(bool)> callback) {
    // The one request answered with false: no name is reported on the server, even after
    // SubmitName.
    Answer(callback, false);
}

std::string LoginMock::GetUserId() const {
    return "Cheater";
}

std::string LoginMock::GetUserName() const {
    return "Cheater";
}

void LoginMock::SubmitName(const std::string&, std::function<void(bool)> callback) {
    Answer(callback, true);
}

} // namespace Tovik
