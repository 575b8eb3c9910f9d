// The support log: the bounded message list, log.txt read back with the prefs tool, and the
// mail handed to the composer.
#include "HubFixture.h"

#include "common/AppProcess.h"
#include "common/TempDir.h"
#include "common/TestLog.h"
#include "data/IJsonService.h"
#include "data/PlayerSecret.h"
#include "engine/core/Application.h"
#include "engine/core/MailComposer.h"
#include "framework/Pool.h"
#include "services/SaveLog.h"
#include "services/ServiceData.h"
#include "tools/PrefsTool.h"

#include <sstream>
#include <thread>

using namespace Tovik;
using namespace HubTest;

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    return TestSupport::ReadFile(file);
}

// The text after "<title>:\n" up to the next blank line.
std::string Section(const std::string& text, const std::string& title) {
    // The title must be followed by a colon and a line feed, and the first match in the whole text
    // counts. For "IDFA:\n\nLog:\n[" and the title "Log" the match is at 7 and the content starts
    // at 7 + 3 + 2 = 12, on the bracket.
    size_t start = text.find(title + ":\n");
    if (start == std::string::npos) {
        return {};
    }
    start += title.size() + 2;
    // A section that closes the file has no blank line after it, so it runs to the end of the text
    // and keeps a trailing newline if there is one.
    size_t end = text.find("\n\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Runs the prefs tool in-process with string streams for its output. A non-zero code is recorded
// with the tool's error text but doesn't stop the test. One trailing newline is cut so that the
// result can be compared for equality with the JSON that was enciphered.
std::string Decipher(const std::string& marked) {
    std::ostringstream out, err;
    int code = PrefsTool::Run({"decipher", marked}, out, err);
    EXPECT_EQ(code, 0) << err.str();
    std::string text = out.str();
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The message as a standard mail parser reads it (python3's email package, strict policy), plus
// what a reader checks by line: the longest line and encoded word, and every defect found.
constexpr const char* READ_MAIL = R"(import email, json, re, sys
from email import policy
raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=policy.default)
defects = [str(d) for d in msg.defects]
for part in msg.walk():
    defects += [str(d) for d in part.defects]
    for _, value in part.items():
        defects += [str(d) for d in value.defects]
text = raw.decode('utf-8')
parts = list(msg.iter_attachments())
print(json.dumps({
    'from': str(msg['From']), 'from_name': msg['From'].addresses[0].display_name,
    'from_address': msg['From'].addresses[0].addr_spec, 'to': str(msg['To']), 'subject': str(msg['Subject']),
    'message_id': str(msg['Message-ID']), 'date': str(msg['Date']),
    'body': msg.get_body(('plain',)).get_content().replace('\r\n', '\n'),
    'attachments': [[p.get_filename(), p.get_content().decode('utf-8')] for p in parts],
    'defects': defects,
    'headers_ascii': all(v.isascii() for p in msg.walk() for _, v in p.raw_items()),
    'longest_line': max(len(line) for line in text.split('\r\n')),
    'longest_word': max([0] + [len(w) for w in re.findall(r'=\?[^?]*\?[BQbq]\?[^?]*\?=', text)]),
}))
)";

// Hands the path to the script as sys.argv[1] and parses the one JSON object it prints. If the
// script dies or prints something else, the failure is recorded with both of its streams and an
// empty object comes back; a lookup with [] then gives null, which matches no expected text.
boost::json::object ReadMail(const std::filesystem::path& eml) {
    TestSupport::AppRun run = TestSupport::RunPython(READ_MAIL, {eml.string()});
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(run.out, ec);
    EXPECT_FALSE(ec) << run.out << run.err;
    return ec || !parsed.is_object() ? boost::json::object{} : parsed.as_object();
}

class SupportMailTest : public HubFixture {
protected:
    // The mail program and the child processes are process-wide, so they outlive a single test.
    // Children are waited for first, so none is still running while the base fixture is taken
    // down, and the program is reset so that a fake one doesn't reach the next test.
    void TearDown() override {
        Engine::MailComposer::WaitForChildren();
        Engine::MailComposer::SetProgram("");
        HubFixture::TearDown();
    }
    // With the error_code overload a missing outbox gives an empty list instead of an exception.
    // Directory order is unspecified, so callers assert that there is exactly one file before they
    // use files[0].
    std::vector<std::filesystem::path> Outbox() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(host.DataDir() / "outbox", ec)) {
            files.push_back(e.path());
        }
        return files;
    }
};

TEST(SaveLogTest, TheListIsBoundedSafeAcrossThreadsAndSaysWhatItDropped) {
    SaveLog::Reset();
    SaveLog::SetMaxEntries(3);
    for (int i = 0; i < 5; ++i) {
        SaveLog::AddLog(Logs{"m" + std::to_string(i), "", Engine::LogType::Log, "now"});
    }
    std::vector<Logs> logs = SaveLog::GetLog();
    // Five messages against a limit of 3 drop m0 and m1. The list then holds m2, m3 and m4 behind
    // one notice, which is added on top of the limit: 3 + 1 = 4.
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0].condition, "2 earlier log messages were dropped to keep the last 3");
    EXPECT_EQ(logs[1].condition, "m2");
    EXPECT_EQ(logs[3].condition, "m4");

    // Reset has to lift the limit of 3 as well as empty the list, otherwise the 4000 messages
    // below couldn't all be kept.
    SaveLog::Reset();
    std::vector<std::thread> threads;
    // Four threads with 1000 messages each must leave exactly 4000 entries; a lost update between
    // two appends would show up as a smaller count.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                SaveLog::AddLog(Logs{"x", "", Engine::LogType::Warning, ""});
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(SaveLog::GetLog().size(), 4000u);
    EXPECT_EQ(SaveLog::DroppedCount(), 0u);
    SaveLog::Reset();
}

TEST_F(SupportMailTest, LogFileHoldsTheMessagesAndRecordsThatThePrefsToolDeciphers) {
    ServicesController& hub = Load();
    Engine::Debug::LogWarning("a warning for support");
    // Changes the pooled object itself, because the file is later compared with the JSON of that
    // same instance.
    Pool::Get<PlayerSecret>()->gold = 31;
    ASSERT_TRUE(hub.SaveLogToFile());
    std::string text = ReadAll(ServicesController::LogFilePath());
    EXPECT_TRUE(text.starts_with("IDFA:\n\nLog:\n[")) << text.substr(0, 40);

    boost::json::array logs = boost::json::parse(Section(text, "Log")).as_array();
    bool found = false;
    for (const auto& entry : logs) {
        const auto& o = entry.as_object();
        // A field added to or removed from the log entries fails here, so the format can't change
        // unnoticed.
        ASSERT_EQ(o.size(), 4u);
        if (o.at("condition").as_string() == "a warning for support") {
            found = o.at("type").as_int64() == 2 && !o.at("dateTime").as_string().empty();
        }
    }
    EXPECT_TRUE(found);

    std::string player = Section(text, "PlayerData");
    std::string service = Section(text, "ServiceData");
    // Both records start with the character 2, and it stays in the text that goes to the tool:
    // Decipher gets the section whole.
    ASSERT_TRUE(player.starts_with("2") && service.starts_with("2"));
    EXPECT_EQ(Decipher(player), hub.Json()->ToJson(*Pool::Get<PlayerSecret>()));
    // The comparison above would also hold if gold were left out of the JSON on both sides, so the
    // value set earlier is looked for by itself.
    EXPECT_NE(Decipher(player).find(R"("gold":31)"), std::string::npos);
    EXPECT_EQ(Decipher(service), hub.Json()->ToJson(*Pool::Get<ServiceData>()));

    // A second write replaces the first; one that cannot be written leaves it whole.
    Engine::Debug::LogWarning("second");
    ASSERT_TRUE(hub.SaveLogToFile());
    std::string second = ReadAll(ServicesController::LogFilePath());
    EXPECT_NE(second.find("second"), std::string::npos);
    // The writer goes through a sibling file named after the log file, the process id and ".tmp-".
    // A non-empty directory under that name makes the write fail, even for root, whom permission
    // bits wouldn't stop. If the writer's naming changes, this path and the one in the last test
    // must change with it.
    std::filesystem::path blocker = ServicesController::LogFilePath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "x");
    EXPECT_FALSE(hub.SaveLogToFile());
    EXPECT_TRUE(host.HasLog("Log file is in use"));
    // The failed write must leave the previous file byte for byte, neither truncated nor removed.
    EXPECT_EQ(ReadAll(ServicesController::LogFilePath()), second);
}

TEST_F(SupportMailTest, MailIsWrittenToTheOutboxWithTheSubjectOfThePlatform) {
    struct Case {
        Engine::RuntimePlatform platform;
        const char* subject;
    };
    for (const Case& c : {Case{Engine::RuntimePlatform::Android, " Android Support"},
                          Case{Engine::RuntimePlatform::IPhonePlayer, " IOS Support"},
                          Case{Engine::RuntimePlatform::Desktop, " IOS Support"}}) {
        SCOPED_TRACE(c.subject);
        // Each pass starts with an empty outbox, so the count of one file below speaks for this
        // platform alone.
        std::filesystem::remove_all(host.DataDir() / "outbox");
        Engine::Application::SetPlatform(c.platform);
        // A hub that is already loaded is used again, so the subject has to follow the platform at
        // the time of SendEmail, not the one set when the hub was loaded.
        ServicesController& hub = Hub() ? *Hub() : Load();
        // A program that can't be found makes the composer leave the message as a file in the
        // outbox, where the test can read it.
        Engine::MailComposer::SetProgram("no-such-mail-program-on-this-path");
        hub.SendEmail();
        std::vector<std::filesystem::path> files = Outbox();
        ASSERT_EQ(files.size(), 1u);
        std::string eml = ReadAll(files[0]);
        const std::string product = Engine::Application::ProductName();
        // The raw bytes are checked first because the parser would hide the CRLF line ends and the
        // exact spacing; ReadMail then checks the same file as a reader sees it.
        EXPECT_NE(eml.find("To: support@example.com\r\n"), std::string::npos);
        EXPECT_NE(eml.find("Subject: " + product + c.subject + "\r\n"), std::string::npos) << eml;
        EXPECT_NE(eml.find(product + " version: " + Engine::Application::Version() + "\r\n\r\nHello, \r\n"),
                  std::string::npos);
        boost::json::object mail = ReadMail(files[0]);
        EXPECT_EQ(mail["from"], "Tovik player <player@localhost>");
        EXPECT_TRUE(mail["message_id"].as_string().ends_with("@localhost>")) << mail["message_id"];
        EXPECT_EQ(mail["attachments"].as_array().at(0).as_array().at(0), "log.txt");
        EXPECT_EQ(mail["defects"].as_array().size(), 0u) << mail["defects"];
    }
}

TEST_F(SupportMailTest, AStandardParserReadsLongAndNonAsciiHeadersBackWhole) {
    TestSupport::TempDir dir;
    Engine::MailComposer::SetProgram("no-such-mail-program-on-this-path");
    struct Case {
        const char* from;
        const char* fromName;
        const char* subject;
        const char* attachment;
    };
    // The second case is plain ASCII, yet its subject has to be encoded, or a parser would decode
    // the part that looks like an encoded word. In the third, the comma in the name must be
    // quoted, or the sender would read as two addresses.
    const Case cases[] = {
        // Long enough for several encoded words, with multi-byte characters at every cut.
        {"Joueur d’Élodie <player@localhost>", "Joueur d’Élodie",
         "Tovik – Ünïcödé Support für Spieler: ÄÖÜ äöü ß € ✓ 日本語のサポート依頼 ✓ ÄÖÜ äöü ß € ✓ 日本語",
         "journal d’événements – très long nom de fichier pour l’équipe de support ✓.txt"},
        {"player@localhost", "", "Plain =?UTF-8?B?bm90?= text that only looks encoded",
         "a name with \"quotes\" and \\ in it.txt"},
        {"Tovik player, Inc. <player@example.com>", "Tovik player, Inc.",
         "A plain ASCII subject long enough that it has to fold over more than one header line to fit",
         "log.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        std::filesystem::remove_all(host.DataDir() / "outbox");
        // The attachment's name in the mail comes from its path, so a real file is created under
        // each awkward name, quotes and backslash included.
        const std::filesystem::path attachment = dir / c.attachment;
        TestSupport::WriteFile(attachment, "attached ✓");
        Engine::MailMessage message{c.from, "help@example.com", c.subject, "Hello ✓\nsecond line", {attachment},
                                    "Support – ✓"};
        Engine::MailComposer::Result result = Engine::MailComposer::Compose(message);
        ASSERT_FALSE(result.eml.empty());
        boost::json::object mail = ReadMail(result.eml);
        EXPECT_EQ(mail["from_name"], c.fromName);
        EXPECT_TRUE(std::string_view(c.from).find(mail["from_address"].as_string()) != std::string_view::npos);
        EXPECT_EQ(mail["to"], "help@example.com");
        EXPECT_EQ(mail["subject"], c.subject);
        EXPECT_FALSE(mail["date"].as_string().empty());
        EXPECT_TRUE(mail["message_id"].as_string().starts_with("<"));
        EXPECT_EQ(mail["body"], "Hello ✓\nsecond line");
        // Comparing the whole list as text also proves that there is one attachment and no more.
        EXPECT_EQ(boost::json::serialize(mail["attachments"]),
                  boost::json::serialize(boost::json::array{boost::json::array{c.attachment, "attached ✓"}}));
        EXPECT_EQ(mail["defects"].as_array().size(), 0u) << mail["defects"];
        EXPECT_EQ(mail["headers_ascii"], true);
        // The mail standards set 78 characters for a line without its CRLF and 75 for one encoded
        // word. The script measures lines over the whole message, body included.
        EXPECT_LE(mail["longest_line"].as_int64(), 78);
        EXPECT_LE(mail["longest_word"].as_int64(), 75);
    }
    // Two mails never share a message id.
    Engine::MailMessage message{"player@localhost", "help@example.com", "s", "b", {}, ""};
    EXPECT_NE(ReadMail(Engine::MailComposer::Compose(message).eml)["message_id"],
              ReadMail(Engine::MailComposer::Compose(message).eml)["message_id"]);

    // Each sender breaks one rule, such as an empty or unclosed bracket, a quoted name, a doubled
    // dot, or a line break that would begin another header. Compose must then write no file at
    // all.
    for (const char* from : {"", "Name <>", "Name <a@b", "\"Quoted\" <a@b.c>", "a@b.c\r\nBcc: x@y.z", "<a@b..c>"}) {
        SCOPED_TRACE(from);
        EXPECT_FALSE(Engine::MailComposer::IsValidMailbox(from));
        Engine::MailMessage bad{from, "help@example.com", "s", "b", {}, ""};
        EXPECT_TRUE(Engine::MailComposer::Compose(bad).eml.empty());
    }
}

TEST_F(SupportMailTest, TheMailProgramGetsTheMessageAsArgumentsWithoutAShell) {
    TestSupport::TempDir dir;
    const std::filesystem::path argsFile = dir / "args.txt";
    const std::filesystem::path program = dir / "fake-mail";
    // The fake program writes each argument followed by a line "--", so the file shows where one
    // argument ends and the next begins, even when an argument holds a line break or spaces.
    TestSupport::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" +
                                        argsFile.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Engine::MailComposer::SetProgram(program.string());

    Engine::MailMessage message;
    message.from = "player@localhost";
    message.to = "help@example.com";
    // A shell would run the substitutions and split at the semicolon. Passed as one argument, the
    // text arrives unchanged and no file "pwned" appears.
    message.subject = "Game $(touch pwned) ; `id` Support";
    message.body = "line one\nline two";
    message.attachments.push_back(dir / "args.txt.missing-is-fine");
    TestSupport::WriteFile(message.attachments[0], "attached");
    Engine::MailComposer::Result result = Engine::MailComposer::Compose(message);
    ASSERT_TRUE(result.started);
    // The child runs on its own after Compose returns, so args.txt may be absent or half written
    // until it has been waited for.
    Engine::MailComposer::WaitForChildren();
    EXPECT_EQ(ReadAll(argsFile),
              "--utf8\n--\n--subject\n--\nGame $(touch pwned) ; `id` Support\n--\n--body\n--\n"
              "line one\nline two\n--\n--attach\n--\n" +
                  message.attachments[0].string() + "\n--\nhelp@example.com\n--\n");
    // Looks in the working directory as well as the temporary one, since a relative "touch" would
    // land wherever the child was running.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(SupportMailTest, BadAddressesAndArgumentsStartNothing) {
    TestSupport::TempDir dir;
    const std::filesystem::path marker = dir / "started";
    const std::filesystem::path program = dir / "fake-mail";
    // The program does nothing but leave a marker file, so a missing marker at the end shows that
    // it was never run.
    TestSupport::WriteFile(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Engine::MailComposer::SetProgram(program.string());
    TestSupport::LogCapture logs;
    // The entry with a leading dash matters because the recipient is passed as a bare last
    // argument, where a mail program would take it for an option.
    const char* addresses[] = {
        "",       "-oProxyCommand=x@example.com",      "a@b.com,c@d.com", "a b@example.com",
        "nobody", "x@example.com\nBcc: y@example.com", "<a@example.com>", "a@@example.com"};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(Engine::MailComposer::IsValidAddress(address));
        Engine::MailMessage message{"player@localhost", address, "Subject", "Body", {}, "Support"};
        Engine::MailComposer::Result result = Engine::MailComposer::Compose(message);
        EXPECT_FALSE(result.started);
        EXPECT_TRUE(result.eml.empty());
    }
    // Sender and recipient are valid here, so the subject alone must make Compose refuse.
    for (const char* subject : {"-x", "a\rb", "a\nBcc: y@example.com"}) {
        SCOPED_TRACE(subject);
        Engine::MailMessage message{"player@localhost", "help@example.com", subject, "Body", {}, "Support"};
        EXPECT_FALSE(Engine::MailComposer::Compose(message).started);
    }
    // Without this wait a wrongly started child might not have made its marker yet, and the check
    // would pass by luck.
    Engine::MailComposer::WaitForChildren();
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(Engine::MailComposer::IsValidAddress("support@example.com"));
    // Eight bad addresses, at least one message each; the bad subjects don't count towards this
    // text.
    EXPECT_GE(logs.Count("Mail composer: the recipient is not one mail address; set support.email to a plain "
                         "address such as support@example.com"),
              8);
}

TEST_F(SupportMailTest, AMailAttachesOnlyALogFileWrittenByThisCall) {
    ServicesController& hub = Load();
    ASSERT_TRUE(hub.SaveLogToFile()); // an older file exists
    // Blocks the writer only after the first save, so SendEmail finds an old log.txt on disk but
    // can't write a new one. The mail must still go out, without the stale file.
    std::filesystem::path blocker = ServicesController::LogFilePath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "x");
    Engine::MailComposer::SetProgram("no-such-mail-program-on-this-path");
    hub.SendEmail();
    std::vector<std::filesystem::path> files = Outbox();
    ASSERT_EQ(files.size(), 1u);
    // The name would stand in the attachment's headers as plain ASCII, so searching the raw text
    // is enough.
    EXPECT_EQ(ReadAll(files[0]).find("log.txt"), std::string::npos);
}

} // namespace
