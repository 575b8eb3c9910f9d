/*
 * Checks a message, builds it as MIME text and stores it before trying to start the mail program,
 * so a failed launch still leaves the file. Compose keeps that order: validation, WriteEml,
 * FindProgram, posix_spawnp, Reap. The header helpers cut text into tokens (plain words, encoded
 * words or parameter sections), which HeaderLine joins and folds between. The program name and the
 * count of running children sit in one mutex-guarded object shared by Compose, the reaping threads
 * and WaitForChildren. A reaping thread hands a failed exit to MainThreadDispatcher to be logged.
 */
#include "engine/core/MailComposer.h"

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Debug.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/time/WallClock.h"

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so the child inherits this process's environment; POSIX leaves it to the
// program to declare this.
extern char** environ;

namespace Engine {
namespace {

// The mutex guards both `running` and `program`; `done` is notified each time a child has been
// reaped.
struct Children {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    std::string program = "xdg-email";
};

Children& TheChildren() {
    static Children children;
    return children;
}

// Takes an unsigned char on purpose: as a negative plain char, a UTF-8 byte would compare below
// 0x20 and count as a control character.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Empty input gives an empty string, without even a line break. Otherwise every line, the last
// included, ends in CR LF.
std::string Base64(std::string_view bytes) {
    std::string out;
    // 76-character lines, as mail wants them.
    for (size_t pos = 0; pos < bytes.size(); pos += 57) {
        // 57 is a multiple of 3, so full lines encode to exactly 76 characters and "=" padding can
        // appear only on the last one.
        size_t n = std::min<size_t>(57, bytes.size() - pos);
        // A full line needs 77 bytes: 76 characters and the terminating NUL that EVP_EncodeBlock
        // adds but leaves out of its return value.
        unsigned char line[80];
        int written = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                                      static_cast<int>(n));
        out.append(reinterpret_cast<char*>(line), static_cast<size_t>(written));
        out += "\r\n";
    }
    return out;
}

bool IsAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Header lines are kept to 78 characters where they can be, as mail wants them; an encoded
// word is at most 75.
constexpr size_t HEADER_LINE = 78;
constexpr size_t ENCODED_WORD_BYTES = 45; // 60 Base64 characters: a 72-character word

bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The text as encoded words, each whole UTF-8 characters, so a reader can decode each alone. The
// first is cut to fit after "Name: " (`lead` characters): a reader keeps a fold there as a blank.
std::vector<std::string> EncodedWords(std::string_view text, size_t lead) {
    std::vector<std::string> words;
    constexpr size_t WORD_FRAME = 12; // "=?UTF-8?B?" and "?="
    // The room left on the first line, in whole groups of 4 Base64 characters for 3 bytes. For
    // "Subject: " the lead is 9, so (78 - 9 - 12) / 4 * 3 = 42 bytes, which encode to 56
    // characters and end the line at 9 + 12 + 56 = 77. A long lead falls back to 3 bytes.
    const size_t firstBytes = lead + WORD_FRAME + 4 * 3 < HEADER_LINE ? (HEADER_LINE - lead - WORD_FRAME) / 4 * 3 : 3;
    while (!text.empty()) {
        size_t n = std::min(text.size(), words.empty() ? std::min(firstBytes, ENCODED_WORD_BYTES) : ENCODED_WORD_BYTES);
        // Steps back until the next word would start on a character's first byte. Stopping at 1
        // keeps the outer loop advancing even on malformed text made of continuation bytes.
        while (n < text.size() && n > 1 && IsContinuationByte(static_cast<unsigned char>(text[n]))) {
            --n;
        }
        std::string encoded = Base64(text.substr(0, n));
        // Base64 ends its output with CR LF, which must not appear inside an encoded word.
        std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
        words.push_back("=?UTF-8?B?" + encoded + "?=");
        text.remove_prefix(n);
    }
    return words;
}

// Plain ASCII text stays as it is (split at its blanks, so it can fold); anything else, and
// text a reader would take for an encoded word, is encoded whole.
std::vector<std::string> HeaderTokens(std::string_view text, size_t lead) {
    if (!IsAscii(text) || text.find("=?") != std::string_view::npos) {
        return EncodedWords(text, lead);
    }
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        size_t blank = text.find(' ', start);
        // Doubled blanks give empty tokens: "a  b" becomes "a", "", "b", and joining with single
        // blanks restores the text exactly. Empty text gives one empty token.
        tokens.emplace_back(text.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) {
            return tokens;
        }
        start = blank + 1;
    }
}

// "Name: token token ...\r\n", folded between tokens so lines stay within HEADER_LINE. `separators`
// gives what goes before each token but the first (a blank by default).
std::string HeaderLine(std::string_view name, const std::vector<std::string>& tokens,
                       const std::vector<std::string>& separators = {}) {
    std::string out(name);
    out += ':';
    // `line` counts the characters on the current physical line, not in the whole header.
    size_t line = out.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        // separators[i - 1] belongs before token i, hence the shift by one; a list that is too
        // short leaves the remaining separators empty.
        const std::string separator = i == 0 ? "" : i - 1 < separators.size() ? separators[i - 1] : "";
        // A folded line must hold more than blanks: an empty token stays on the line it is on.
        // Nor is the first token folded: a reader would keep the fold as a leading blank.
        if (i > 0 && !tokens[i].empty() && line + separator.size() + 1 + tokens[i].size() > HEADER_LINE) {
            // The separator stays at the end of the old line. The blank appended below then opens
            // the new one, which is what marks it as a continuation of the same header.
            out += separator + "\r\n";
            line = 0;
        } else {
            out += separator;
            line += separator.size();
        }
        out += ' ';
        out += tokens[i];
        line += 1 + tokens[i].size();
    }
    return out + "\r\n";
}

std::string HeaderText(std::string_view name, std::string_view text) {
    // The 2 stands for the ": " after the name, which EncodedWords must count when sizing its
    // first word.
    return HeaderLine(name, HeaderTokens(text, name.size() + 2));
}

// Characters that may stand unescaped in an extended parameter value. "%", "*" and the single
// quote are left out because that syntax uses them itself.
bool IsAttributeChar(unsigned char c) {
    return std::isalnum(c) || c == '!' || c == '#' || c == '$' || c == '&' || c == '+' || c == '-' ||
           c == '.' || c == '^' || c == '_' || c == '`' || c == '|' || c == '~';
}

// A header parameter: quoted when plain printable ASCII, otherwise in the extended form with
// its value percent-encoded as UTF-8 and cut into numbered sections short enough to fold.
std::vector<std::string> Parameter(std::string_view name, std::string_view value) {
    bool plain = value.size() <= 60;
    for (unsigned char c : value) {
        // Quotes and backslashes would need escaping inside a quoted string, so a value holding
        // either takes the extended form instead.
        plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    }
    if (plain) {
        return {std::string(name) + "=\"" + std::string(value) + "\""};
    }
    constexpr size_t SECTION = 48;
    std::vector<std::string> sections;
    // The charset prefix appears once, at the start of the first section, and counts towards that
    // section's length.
    std::string current = "UTF-8''";
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (unsigned char c : value) {
        std::string piece;
        if (IsAttributeChar(c)) {
            piece = static_cast<char>(c);
        } else {
            piece = {'%', HEX[c >> 4], HEX[c & 15]};
        }
        // A section ends between characters, so each decodes alone.
        if (current.size() + piece.size() > SECTION && !IsContinuationByte(c)) {
            sections.push_back(std::move(current));
            current.clear();
        }
        current += piece;
    }
    sections.push_back(std::move(current));
    // A single section takes no number: "é.txt" as a filename becomes filename*=UTF-8''%C3%A9.txt.
    if (sections.size() == 1) {
        return {std::string(name) + "*=" + sections[0]};
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < sections.size(); ++i) {
        out.push_back(std::string(name) + "*" + std::to_string(i) + "*=" + sections[i]);
    }
    return out;
}

// "value; p1; p2": the parameters fold onto lines of their own when they do not fit.
std::string ParameterHeader(std::string_view header, std::string_view value,
                            const std::vector<std::vector<std::string>>& parameters) {
    std::vector<std::string> tokens{std::string(value)};
    for (const auto& parameter : parameters) {
        tokens.insert(tokens.end(), parameter.begin(), parameter.end());
    }
    // Each token after the value gets a ";" before it. With "Content-Disposition: attachment" at
    // 31 characters, a quoted filename of up to 34 characters still fits: 31 + 2 + 45 = 78.
    return HeaderLine(header, tokens, std::vector<std::string>(tokens.size(), ";"));
}

struct Mailbox {
    std::string name; // empty for a bare address
    std::string address;
};

// "@" passes here, so the caller has to check separately that there is exactly one.
bool IsAddressChar(unsigned char c) {
    return !(IsControl(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == ',' || c == ';' ||
             c == '\\' || c == '(' || c == ')' || c == '[' || c == ']' || c == ':' || c >= 0x80);
}

// Splits a sender into name and address, or returns nothing if either part breaks a rule.
// FromHeader and WriteEml rely on the result having exactly one "@" with text on both sides.
std::optional<Mailbox> ParseMailbox(std::string_view text) {
    Mailbox box;
    std::string_view address = text;
    if (text.ends_with('>')) {
        // Searching from the end finds the bracket that opens the address; an earlier "<" then
        // falls into the name and is rejected there.
        const size_t open = text.rfind('<');
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view name = text.substr(0, open);
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        for (unsigned char c : name) {
            if (IsControl(c) || c == '"' || c == '<' || c == '>') {
                return std::nullopt;
            }
        }
        box.name = std::string(name);
        // Drops both brackets: in "Ann <a@b>" the size is 9 and `open` is 4, so 3 characters are
        // taken from position 5.
        address = text.substr(open + 1, text.size() - open - 2);
    }
    const size_t at = address.find('@');
    // The empty test must come before front(), and the check for text after "@" is what lets
    // front() and back() be called on the domain below.
    if (address.empty() || address.size() > 254 || address.front() == '-' || at == std::string_view::npos ||
        at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    for (unsigned char c : address) {
        if (!IsAddressChar(c)) {
            return std::nullopt;
        }
    }
    const std::string_view domain = address.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    box.address = std::string(address);
    return box;
}

std::string FromHeader(const Mailbox& box) {
    if (box.name.empty()) {
        return HeaderLine("From", {box.address});
    }
    std::vector<std::string> tokens;
    if (IsAscii(box.name) && box.name.find("=?") == std::string::npos) {
        // Quoted: a display name may hold dots, commas and the like that a bare phrase may not.
        tokens.push_back("\"" + box.name + "\"");
    } else {
        tokens = EncodedWords(box.name, std::string_view("From: ").size());
    }
    // The address is a token of its own, so it can fold onto the next line after a long name but
    // is never split.
    tokens.push_back("<" + box.address + ">");
    return HeaderLine("From", tokens);
}

// Gives two digits per byte, so RandomHex(8) returns 16 characters. Each thread has its own
// device, so calls share no state.
std::string RandomHex(size_t bytes) {
    static thread_local std::random_device device;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned v = device() & 0xff;
        out += HEX[v >> 4];
        out += HEX[v & 15];
    }
    return out;
}

// Bare line feeds become CR LF.
std::string MailLines(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks at the preceding character so that an existing CR LF is not given a second CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Formats the current time in UTC. The result has to fit in 63 characters plus the terminator.
std::string StampFor(const char* format) {
    std::time_t t = std::chrono::system_clock::to_time_t(WallClock::NowUtc());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &utc);
    return buffer;
}

// Only tests that the program can be found; posix_spawnp makes its own search later. An unset PATH
// counts as empty, and empty entries in it are skipped.
bool FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Builds the whole message in memory and writes it last, so an unreadable attachment returns
// before the outbox is touched. An empty path means failure, with the reason in `error`. Compose
// must have validated the fields first.
std::filesystem::path WriteEml(const MailMessage& m, const Mailbox& from, std::string& error) {
    static std::atomic<int> serial{0};
    // The process id and the counter keep messages apart when they are composed within the same
    // second.
    const std::string unique = StampFor("%Y%m%d%H%M%S") + "." + std::to_string(::getpid()) + "." +
                               std::to_string(++serial) + "." + RandomHex(8);
    // Base64 and the body's text never hold this by chance: it carries random digits.
    const std::string boundary = "tovik-" + unique + "-part";
    std::string text;
    text += "Date: " + StampFor("%a, %d %b %Y %H:%M:%S +0000") + "\r\n";
    text += FromHeader(from);
    // Inserted as it is: IsValidAddress has already refused control characters, so the value
    // cannot break out of its line.
    text += "To: " + m.to + "\r\n";
    text += HeaderText("Subject", m.subject);
    // ParseMailbox guarantees the "@", so find() cannot fail here.
    text += "Message-ID: <" + unique + "@" + from.address.substr(from.address.find('@') + 1) + ">\r\n";
    if (!m.annotation.empty()) {
        text += HeaderText("X-Tovik-Annotation", m.annotation);
    }
    text += "MIME-Version: 1.0\r\n";
    // The extra CR LF is the blank line that ends the message headers; the parts follow it.
    text += ParameterHeader("Content-Type", "multipart/mixed", {{"boundary=\"" + boundary + "\""}}) + "\r\n";
    text += "--" + boundary + "\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    // The added line break puts the next delimiter at the start of a line even when the body does
    // not end in one.
    text += MailLines(m.body) + "\r\n";
    for (const auto& file : m.attachments) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "cannot read the attachment " + file.string();
            return {};
        }
        std::stringstream content;
        // An empty file inserts nothing and sets failbit on `content`, but content.str() is still
        // an empty string, so the part is simply empty.
        content << in.rdbuf();
        // Only the last path component goes into the message, not the sender's folders.
        const std::string name = file.filename().string();
        text += "--" + boundary + "\r\n";
        text += ParameterHeader("Content-Type", "application/octet-stream", {Parameter("name", name)});
        text += ParameterHeader("Content-Disposition", "attachment", {Parameter("filename", name)});
        text += "Content-Transfer-Encoding: base64\r\n\r\n";
        text += Base64(content.str());
    }
    // The trailing "--" marks the end of the last part.
    text += "--" + boundary + "--\r\n";

    std::error_code ec;
    std::filesystem::path folder = Application::PersistentDataPath() / MailComposer::OUTBOX_FOLDER;
    std::filesystem::create_directories(folder, ec);
    // Cuts the timestamp off `unique`, since the name already begins with one; what remains looks
    // like "4242.1." and 16 hex digits.
    std::filesystem::path file = folder / (StampFor("%Y%m%dT%H%M%SZ") + "-" + unique.substr(unique.find('.') + 1) + ".eml");
    if (!WriteFileAtomically(file, text, error)) {
        return {};
    }
    return file;
}

// Takes over waiting for a started child, so that it does not stay behind as a zombie.
void Reap(pid_t pid, std::string program) {
    Children& c = TheChildren();
    {
        std::lock_guard lock(c.mutex);
        // Counted before the thread starts, so a WaitForChildren call made right after Compose
        // already sees this child.
        ++c.running;
    }
    std::thread([pid, program = std::move(program)] {
        int status = 0;
        // A signal can interrupt waitpid before the child ends, in which case the wait is
        // repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            // WEXITSTATUS means something only after a normal exit; a child killed by a signal is
            // reported as -1.
            int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Queued before `running` drops, so once WaitForChildren returns the warning is
            // already waiting for the next drain.
            MainThreadDispatcher::Enqueue([program, code] {
                Debug::LogWarning("Mail composer: " + program + " ended with status " + std::to_string(code));
            });
        }
        Children& children = TheChildren();
        std::lock_guard lock(children.mutex);
        --children.running;
        children.done.notify_all();
    }).detach();
}

} // namespace

bool MailComposer::IsSafeArgument(std::string_view text, bool allowLineBreaks) {
    // A mail program could take a leading "-" for an option. Only the first character matters,
    // because each text is passed as one whole argument; empty text is accepted.
    if (!text.empty() && text.front() == '-') {
        return false;
    }
    for (unsigned char c : text) {
        if (IsControl(c) && !(allowLineBreaks && (c == '\n' || c == '\t' || c == '\r'))) {
            return false;
        }
    }
    return true;
}

bool MailComposer::IsValidMailbox(std::string_view mailbox) {
    return ParseMailbox(mailbox).has_value();
}

// Stricter on the domain than ParseMailbox: it needs a dot inside it, so "user@localhost" fails
// here but passes as a sender.
bool MailComposer::IsValidAddress(std::string_view address) {
    if (address.empty() || address.front() == '-' || address.size() > 254) {
        return false;
    }
    size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= address.size() ||
        address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    for (unsigned char c : address) {
        if (IsControl(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == ',' || c == ';' ||
            c == '\\' || c == '(' || c == ')' || c == '[' || c == ']' || c == ':') {
            return false;
        }
    }
    std::string_view domain = address.substr(at + 1);
    return domain.front() != '.' && domain.back() != '.' && domain.find('.') != std::string_view::npos;
}

// Every check comes before the first side effect. The result then tells how far it got: no `eml`
// if a check or the write failed, `eml` alone if the program was missing or would not start, and
// `started` once it was launched.
MailComposer::Result MailComposer::Compose(const MailMessage& message) {
    Result result;
    if (!IsValidAddress(message.to)) {
        Debug::LogError("Mail composer: the recipient is not one mail address; set support.email to a plain "
                        "address such as support@example.com");
        return result;
    }
    if (!IsSafeArgument(message.subject, false) || !IsSafeArgument(message.body, true) ||
        !IsSafeArgument(message.annotation, false)) {
        Debug::LogError("Mail composer: the subject, body or annotation starts with \"-\" or holds control "
                        "characters; nothing was composed");
        return result;
    }
    for (const auto& file : message.attachments) {
        if (!IsSafeArgument(file.string(), false)) {
            Debug::LogError(
                "Mail composer: an attachment path starts with \"-\" or holds control characters; "
                "nothing was composed");
            return result;
        }
    }

    // The parsed form is kept because WriteEml needs the name and the address separately.
    const std::optional<Mailbox> from = ParseMailbox(message.from);
    if (!from) {
        Debug::LogError("Mail composer: the sender is not one mailbox; set support.mail_from to an address "
                        "or \"Name <address>\"");
        return result;
    }

    std::string error;
    result.eml = WriteEml(message, *from, error);
    if (result.eml.empty()) {
        Debug::LogError("Mail composer: " + error);
        return result;
    }

    // One copy serves the lookup, the launch and the log lines, so a SetProgram call in between
    // cannot mix two names.
    const std::string program = Program();
    if (!FindProgram(program)) {
        Debug::Log("Mail composer: " + program + " is not installed; the message is in " +
                   result.eml.string());
        return result;
    }
    // The sender and the annotation are not passed on; they appear only in the .eml file.
    std::vector<std::string> args = {program, "--utf8", "--subject", message.subject, "--body", message.body};
    for (const auto& file : message.attachments) {
        args.push_back("--attach");
        // Made absolute so the path does not depend on the directory it is later resolved from.
        args.push_back(std::filesystem::absolute(file).string());
    }
    args.push_back(message.to);
    std::vector<char*> argv;
    for (auto& a : args) {
        // These pointers refer into the strings of `args`, which must not change or move until the
        // spawn call has returned.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno. The two null arguments keep the
    // default file actions and attributes.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Debug::LogWarning("Mail composer: cannot start " + program + "; the message is in " +
                          result.eml.string());
        return result;
    }
    // Means only that the launch worked; a later failing exit is logged by Reap and does not reach
    // this result.
    result.started = true;
    Reap(pid, program);
    return result;
}

void MailComposer::SetProgram(std::string program) {
    Children& c = TheChildren();
    std::lock_guard lock(c.mutex);
    // An empty name restores the default. Children already running are unaffected.
    c.program = program.empty() ? std::string("xdg-email") : std::move(program);
}

std::string MailComposer::Program() {
    Children& c = TheChildren();
    std::lock_guard lock(c.mutex);
    return c.program;
}

void MailComposer::WaitForChildren() {
    Children& c = TheChildren();
    std::unique_lock lock(c.mutex);
    // The wait releases the mutex, so reaping threads can lower the count; with no children it
    // returns at once.
    c.done.wait(lock, [&c] { return c.running == 0; });
}

} // namespace Engine
