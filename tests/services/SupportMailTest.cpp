// The support log: the bounded message list, log.txt read back with the prefs tool, and the
// mail handed to the composer.
#include "HubFixture.h"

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
    size_t start = text.find(title + ":\n");
    if (start == std::string::npos) {
        return {};
    }
    start += title.size() + 2;
    size_t end = text.find("\n\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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

class SupportMailTest : public HubFixture {
protected:
    void TearDown() override {
        Engine::MailComposer::WaitForChildren();
        Engine::MailComposer::SetProgram("");
        HubFixture::TearDown();
    }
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
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0].condition, "2 earlier log messages were dropped to keep the last 3");
    EXPECT_EQ(logs[1].condition, "m2");
    EXPECT_EQ(logs[3].condition, "m4");

    SaveLog::Reset();
    std::vector<std::thread> threads;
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
    Pool::Get<PlayerSecret>()->gold = 31;
    ASSERT_TRUE(hub.SaveLogToFile());
    std::string text = ReadAll(ServicesController::LogFilePath());
    EXPECT_TRUE(text.starts_with("IDFA:\n\nLog:\n[")) << text.substr(0, 40);

    boost::json::array logs = boost::json::parse(Section(text, "Log")).as_array();
    bool found = false;
    for (const auto& entry : logs) {
        const auto& o = entry.as_object();
        ASSERT_EQ(o.size(), 4u);
        if (o.at("condition").as_string() == "a warning for support") {
            found = o.at("type").as_int64() == 2 && !o.at("dateTime").as_string().empty();
        }
    }
    EXPECT_TRUE(found);

    std::string player = Section(text, "PlayerData");
    std::string service = Section(text, "ServiceData");
    ASSERT_TRUE(player.starts_with("2") && service.starts_with("2"));
    EXPECT_EQ(Decipher(player), hub.Json()->ToJson(*Pool::Get<PlayerSecret>()));
    EXPECT_NE(Decipher(player).find(R"("gold":31)"), std::string::npos);
    EXPECT_EQ(Decipher(service), hub.Json()->ToJson(*Pool::Get<ServiceData>()));

    // A second write replaces the first; one that cannot be written leaves it whole.
    Engine::Debug::LogWarning("second");
    ASSERT_TRUE(hub.SaveLogToFile());
    std::string second = ReadAll(ServicesController::LogFilePath());
    EXPECT_NE(second.find("second"), std::string::npos);
    std::filesystem::path blocker = ServicesController::LogFilePath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "x");
    EXPECT_FALSE(hub.SaveLogToFile());
    EXPECT_TRUE(host.HasLog("Log file is in use"));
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
        std::filesystem::remove_all(host.DataDir() / "outbox");
        Engine::Application::SetPlatform(c.platform);
        ServicesController& hub = Hub() ? *Hub() : Load();
        Engine::MailComposer::SetProgram("no-such-mail-program-on-this-path");
        hub.SendEmail();
        std::vector<std::filesystem::path> files = Outbox();
        ASSERT_EQ(files.size(), 1u);
        std::string eml = ReadAll(files[0]);
        const std::string product = Engine::Application::ProductName();
        EXPECT_NE(eml.find("To: support@example.com\r\n"), std::string::npos);
        EXPECT_NE(eml.find("Subject: " + product + c.subject + "\r\n"), std::string::npos) << eml;
        EXPECT_NE(eml.find(product + " version: " + Engine::Application::Version() + "\r\n\r\nHello, \r\n"),
                  std::string::npos);
        EXPECT_NE(eml.find("filename=\"log.txt\""), std::string::npos);
    }
}

TEST_F(SupportMailTest, TheMailProgramGetsTheMessageAsArgumentsWithoutAShell) {
    TestSupport::TempDir dir;
    const std::filesystem::path argsFile = dir / "args.txt";
    const std::filesystem::path program = dir / "fake-mail";
    TestSupport::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" +
                                        argsFile.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Engine::MailComposer::SetProgram(program.string());

    Engine::MailMessage message;
    message.to = "help@example.com";
    message.subject = "Game $(touch pwned) ; `id` Support";
    message.body = "line one\nline two";
    message.attachments.push_back(dir / "args.txt.missing-is-fine");
    TestSupport::WriteFile(message.attachments[0], "attached");
    Engine::MailComposer::Result result = Engine::MailComposer::Compose(message);
    ASSERT_TRUE(result.started);
    Engine::MailComposer::WaitForChildren();
    EXPECT_EQ(ReadAll(argsFile),
              "--utf8\n--\n--subject\n--\nGame $(touch pwned) ; `id` Support\n--\n--body\n--\n"
              "line one\nline two\n--\n--attach\n--\n" +
                  message.attachments[0].string() + "\n--\nhelp@example.com\n--\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(SupportMailTest, BadAddressesAndArgumentsStartNothing) {
    TestSupport::TempDir dir;
    const std::filesystem::path marker = dir / "started";
    const std::filesystem::path program = dir / "fake-mail";
    TestSupport::WriteFile(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Engine::MailComposer::SetProgram(program.string());
    TestSupport::LogCapture logs;
    const char* addresses[] = {
        "",       "-oProxyCommand=x@example.com",      "a@b.com,c@d.com", "a b@example.com",
        "nobody", "x@example.com\nBcc: y@example.com", "<a@example.com>", "a@@example.com"};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(Engine::MailComposer::IsValidAddress(address));
        Engine::MailMessage message{address, "Subject", "Body", {}, "Support"};
        Engine::MailComposer::Result result = Engine::MailComposer::Compose(message);
        EXPECT_FALSE(result.started);
        EXPECT_TRUE(result.eml.empty());
    }
    for (const char* subject : {"-x", "a\rb", "a\nBcc: y@example.com"}) {
        SCOPED_TRACE(subject);
        Engine::MailMessage message{"help@example.com", subject, "Body", {}, "Support"};
        EXPECT_FALSE(Engine::MailComposer::Compose(message).started);
    }
    Engine::MailComposer::WaitForChildren();
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(Engine::MailComposer::IsValidAddress("support@example.com"));
    EXPECT_GE(logs.Count("Mail composer: the recipient is not one mail address; set support.email to a plain "
                         "address such as support@example.com"),
              8);
}

TEST_F(SupportMailTest, AMailAttachesOnlyALogFileWrittenByThisCall) {
    ServicesController& hub = Load();
    ASSERT_TRUE(hub.SaveLogToFile()); // an older file exists
    std::filesystem::path blocker = ServicesController::LogFilePath();
    blocker += ".tmp-" + std::to_string(::getpid());
    std::filesystem::create_directories(blocker / "x");
    Engine::MailComposer::SetProgram("no-such-mail-program-on-this-path");
    hub.SendEmail();
    std::vector<std::filesystem::path> files = Outbox();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadAll(files[0]).find("log.txt"), std::string::npos);
}

} // namespace
