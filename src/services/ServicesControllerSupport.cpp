// The hub's support log file and support mail.
#include "data/IJsonService.h"
#include "data/JsonDotNetModule.h"
#include "data/PlayerSecret.h"
#include "data/StringCipher.h"
#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/core/MailComposer.h"
#include "framework/Pool.h"
#include "services/SaveLog.h"
#include "services/ServiceData.h"
#include "services/ServicesController.h"

namespace Tovik {

namespace {

// The phone's mail app would put the player's own address; on the desktop it is this setting.
constexpr std::string_view DEFAULT_MAIL_FROM = "Tovik player <player@localhost>";

// The constant exists for its initialiser, which registers the rule during static initialisation.
// The check returns nullopt for a valid mailbox and the message otherwise. An empty value is
// allowed too, and SendEmail replaces it with the default sender.
const bool s_Rules = Engine::BuildSettings::Declare(
    "support.mail_from", Engine::SettingRule{[](std::string_view value) -> std::optional<std::string> {
                             if (Engine::MailComposer::IsValidMailbox(value)) {
                                 return std::nullopt;
                             }
                             return std::string("must be an address or \"Name <address>\"");
                         }}.OrEmpty());

} // namespace

std::filesystem::path ServicesController::LogFilePath() {
    return Engine::Application::PersistentDataPath() / "log.txt";
}

// Init must come first, since m_Json is dereferenced unchecked. The player and service records are
// turned into JSON and passed through EncryptMarked; the log entries and the IDFA go in as they
// are.
std::string ServicesController::BuildLogText() {
    Init();
    const IJsonService& json = *m_Json;
    std::string logs = json.ToJson(SaveLog::GetLog());
    std::string playerData = StringCipher::EncryptMarked(json.ToJson(*Pool::Get<PlayerSecret>()));
    std::string serviceData = StringCipher::EncryptMarked(json.ToJson(*Pool::Get<ServiceData>()));
    Engine::Debug::Log("serviceDataEncrypt:\n" + serviceData);
    Engine::Debug::Log("playerDataEncrypt:\n" + playerData);
    return "IDFA:" + m_UserIDFA + "\n\nLog:\n" + logs + "\n\nPlayerData:\n" + playerData +
           "\n\nServiceData:\n" + serviceData;
}

// Failure shows up in two ways, as a false result from the writer or as an exception from building
// the text. Both end in a warning and false, so SendEmail can carry on.
bool ServicesController::SaveLogToFile() {
    // Written beside the old file and renamed over it: a failed write leaves the old one whole.
    std::string error;
    try {
        // The whole text is built before the writer is entered, so an exception in BuildLogText
        // leaves the existing file untouched.
        if (Engine::WriteFileAtomically(LogFilePath(), BuildLogText(), error)) {
            return true;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    Engine::Debug::LogWarning("Log file is in use");
    return false;
}

// Every platform other than Android gets the iOS wording, the desktop included.
std::string ServicesController::EmailSubject() const {
    const bool android = Engine::Application::Platform() == Engine::RuntimePlatform::Android;
    return Engine::Application::ProductName() + (android ? " Android Support" : " IOS Support");
}

std::string ServicesController::EmailBody() const {
    return Engine::Application::ProductName() + " version: " + Engine::Application::Version() + "\n" + "\n" +
           "Hello, " + "\n";
}

// The log is written first because its result decides on the attachment. If that fails, the mail
// is still composed, only without the file.
void ServicesController::SendEmail() {
    const bool written = SaveLogToFile();
    Engine::MailMessage message;
    message.from = Engine::BuildSettings::GetOr("support.mail_from", "");
    // Covers both a setting that is absent and one that is present but empty.
    if (message.from.empty()) {
        message.from = DEFAULT_MAIL_FROM;
    }
    message.to = Engine::BuildSettings::GetOr("support.email", "");
    message.subject = EmailSubject();
    message.body = EmailBody();
    Engine::Debug::Log("message SendEmail: " + message.body);
    // Only a file written by this call: an older one would send stale or someone else's data.
    if (written) {
        message.attachments.push_back(LogFilePath());
    }
    message.annotation = "Support";
    Engine::MailComposer::Compose(message);
}

} // namespace Tovik
