#pragma once
// The mail composer: a prepared message (recipient, subject, body, attachments) handed to the
// desktop's mail client. The message is always written as an .eml file under "outbox/" in the
// persistent data folder; when the mail program (xdg-email) is installed it is also started
// with the message as its arguments, never through a shell, and reaped on a worker thread, so
// the frame never waits for it. Compose is main thread only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct MailMessage {
    // The sender, "Display Name <local@domain>" or a bare address; must be one (IsValidMailbox).
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
    std::vector<std::filesystem::path> attachments;
    // What the platform's composer shows as the sharing title ("Support").
    std::string annotation;
};

class MailComposer {
public:
    static constexpr std::string_view OUTBOX_FOLDER = "outbox";

    struct Result {
        std::filesystem::path eml; // empty when nothing was written
        bool started = false;      // the mail program was started
    };

    // A recipient that is not one plain address, or a subject, body or attachment path that
    // starts with "-" or holds control characters (line breaks and tabs are fine in the body),
    // is an error line: nothing is written and nothing is started.
    static Result Compose(const MailMessage& message);

    // One address: local part, "@", domain; no blanks, quotes, angle brackets, commas or
    // control characters, and no leading "-".
    static bool IsValidAddress(std::string_view address);
    static bool IsSafeArgument(std::string_view text, bool allowLineBreaks);
    // A sender as a header takes it: a bare address, or a display name (any text without control
    // characters, quotes or angle brackets) and the address in angle brackets. The domain may be a
    // single label ("localhost"): the sender is the player's own machine, not a routed address.
    static bool IsValidMailbox(std::string_view mailbox);

    // The program to start, looked up on PATH unless it holds a "/". Default "xdg-email".
    static void SetProgram(std::string program);
    static std::string Program();
    // Blocks until every started program has been reaped.
    static void WaitForChildren();
};

} // namespace Engine
