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
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Engine {
namespace {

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

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

std::string Base64(std::string_view bytes) {
    std::string out;
    // 76-character lines, as mail wants them.
    for (size_t pos = 0; pos < bytes.size(); pos += 57) {
        size_t n = std::min<size_t>(57, bytes.size() - pos);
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

// A header value: as it is when plain ASCII, otherwise as an encoded word.
std::string HeaderText(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string encoded = Base64(text);
    std::string joined;
    for (char c : encoded) {
        if (c != '\r' && c != '\n') {
            joined += c;
        }
    }
    return "=?UTF-8?B?" + joined + "?=";
}

// Bare line feeds become CR LF.
std::string MailLines(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

std::string StampFor(const char* format) {
    std::time_t t = std::chrono::system_clock::to_time_t(WallClock::NowUtc());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &utc);
    return buffer;
}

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

std::filesystem::path WriteEml(const MailMessage& m, std::string& error) {
    std::string boundary = "tovik-" + StampFor("%Y%m%d%H%M%S") + "-part";
    std::string text;
    text += "Date: " + StampFor("%a, %d %b %Y %H:%M:%S +0000") + "\r\n";
    text += "To: " + m.to + "\r\n";
    text += "Subject: " + HeaderText(m.subject) + "\r\n";
    if (!m.annotation.empty()) {
        text += "X-Tovik-Annotation: " + HeaderText(m.annotation) + "\r\n";
    }
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    text += MailLines(m.body) + "\r\n";
    for (const auto& file : m.attachments) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "cannot read the attachment " + file.string();
            return {};
        }
        std::stringstream content;
        content << in.rdbuf();
        std::string name = HeaderText(file.filename().string());
        text += "--" + boundary + "\r\n";
        text += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        text += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        text += "Content-Transfer-Encoding: base64\r\n\r\n";
        text += Base64(content.str());
    }
    text += "--" + boundary + "--\r\n";

    std::error_code ec;
    std::filesystem::path folder = Application::PersistentDataPath() / MailComposer::OUTBOX_FOLDER;
    std::filesystem::create_directories(folder, ec);
    static std::atomic<int> serial{0};
    std::string base =
        StampFor("%Y%m%dT%H%M%SZ") + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    std::filesystem::path file = folder / (base + ".eml");
    if (!WriteFileAtomically(file, text, error)) {
        return {};
    }
    return file;
}

void Reap(pid_t pid, std::string program) {
    Children& c = TheChildren();
    {
        std::lock_guard lock(c.mutex);
        ++c.running;
    }
    std::thread([pid, program = std::move(program)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

    std::string error;
    result.eml = WriteEml(message, error);
    if (result.eml.empty()) {
        Debug::LogError("Mail composer: " + error);
        return result;
    }

    const std::string program = Program();
    if (!FindProgram(program)) {
        Debug::Log("Mail composer: " + program + " is not installed; the message is in " +
                   result.eml.string());
        return result;
    }
    std::vector<std::string> args = {program, "--utf8", "--subject", message.subject, "--body", message.body};
    for (const auto& file : message.attachments) {
        args.push_back("--attach");
        args.push_back(std::filesystem::absolute(file).string());
    }
    args.push_back(message.to);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Debug::LogWarning("Mail composer: cannot start " + program + "; the message is in " +
                          result.eml.string());
        return result;
    }
    result.started = true;
    Reap(pid, program);
    return result;
}

void MailComposer::SetProgram(std::string program) {
    Children& c = TheChildren();
    std::lock_guard lock(c.mutex);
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
    c.done.wait(lock, [&c] { return c.running == 0; });
}

} // namespace Engine
