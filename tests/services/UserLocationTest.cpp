/*
 * Checks how UserLocationIP turns a server reply into a country, a region and a GDPR answer, and
 * what it keeps or gives up when a reply is unusable or the module is destroyed. Most checks go
 * through Lookup, which sets the server's country, sends one request and steps the host once. The
 * module lives for a whole test, so consecutive lookups also show whether a new reply replaces the
 * old location.
 */
#include "common/OnlineFixture.h"

#include "engine/core/Application.h"
#include "engine/net/WebClient.h"
#include "services/online/UserLocationIP.h"

#include <memory>

namespace {

using OnlineTest::OnlineFixture;
using Tovik::UserLocationIP;

class UserLocationTest : public OnlineFixture {
protected:
    UserLocationTest() { m_Location = std::make_unique<UserLocationIP>(*m_Runner, m_Json); }

    // Looks the country up as `code` and answers what the callback got.
    std::vector<bool> Lookup(const std::string& code) {
        m_Server->SetCountry(code);
        std::vector<bool> answers;
        m_Location->RequestInfo([&](bool ok) { answers.push_back(ok); });
        // The callback writes to a local vector by reference, so the request has to finish within
        // this step, before the function returns.
        m_Host.Step();
        return answers;
    }

    // Held by pointer so that a test can destroy the module while a lookup is still pending.
    std::unique_ptr<UserLocationIP> m_Location;
};

TEST_F(UserLocationTest, TheRegionIsTheFirstInTableOrderThatListsTheCountry) {
    struct Case {
        const char* code;
        const char* region;
        bool gdpr;
        const char* name;
    };
    // DE is listed under both gdpr and europe and reports gdpr, which comes first. The lower-case
    // "de" finds the same entry, yet the code is returned as it was received. AQ is in no region,
    // so its region is empty and its name falls back to the code.
    const Case cases[] = {
        {"DE", "gdpr", true, "Germany"},
        {"GB", "gdpr", true, "United Kingdom"},
        {"NO", "europe", false, "Norway"},
        {"AM", "europe", false, "Armenia"},
        {"GE", "europe", false, "Georgia"},
        {"NA", "oceania", false, "Namibia"},
        {"GD", "north america", false, "Grenada"},
        {"JP", "asia", false, "Japan"},
        {"BR", "south america", false, "Brazil"},
        {"AE", "middle east", false, "United Arab Emirates"},
        {"ZA", "africa", false, "South Africa"},
        {"de", "gdpr", true, "Germany"},
        {"AQ", "", false, "AQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Lookup(c.code), std::vector<bool>{true});
        EXPECT_TRUE(m_Location->IsHasInfo());
        EXPECT_EQ(m_Location->GetCountryCode(), c.code);
        EXPECT_EQ(m_Location->GetCountryName(), c.name);
        EXPECT_EQ(m_Location->GetAddressInfo(), "127.0.0.1");
        EXPECT_EQ(m_Location->GetRegion(), c.region);
        EXPECT_EQ(m_Location->IsRegionGDPR(), c.gdpr);
    }
}

TEST_F(UserLocationTest, TheRegionTableKeepsItsRegionsInOrderWithTheirCountries) {
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"gdpr", 29}, {"europe", 43},        {"oceania", 15},       {"africa", 53},
        {"asia", 37}, {"north america", 30}, {"south america", 15}, {"middle east", 13},
    };
    const UserLocationIP::RegionDB& table = m_Location->RegionTable();
    // Stops the test on a mismatch, because the loop below indexes the table by the expected size
    // and the last check reads its first two entries.
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table[i].first, expected[i].first);
        EXPECT_EQ(table[i].second.size(), expected[i].second) << expected[i].first;
    }
    // Every "gdpr" country is in "europe" too.
    for (const auto& [code, name] : table[0].second) {
        // The overlap makes the order matter: with europe first, these 29 countries would no
        // longer report gdpr. As it stands, 43 - 29 leaves 14 countries that report europe.
        EXPECT_TRUE(table[1].second.contains(code)) << code;
    }
}

TEST_F(UserLocationTest, BeforeAnyLookupOnlyTheEditorCountsAsGdpr) {
    EXPECT_FALSE(m_Location->IsHasInfo());
    EXPECT_EQ(m_Location->GetRegion(), "");
    EXPECT_EQ(m_Location->GetCountryCode(), "");
    EXPECT_FALSE(m_Location->IsRegionGDPR());
    // The editor flag is global to the application, so it is switched off again before the test
    // ends.
    Engine::Application::SetEditor(true);
    EXPECT_TRUE(m_Location->IsRegionGDPR());
    Engine::Application::SetEditor(false);
}

TEST_F(UserLocationTest, AReplyThatIsNoRecordKeepsThePreviousLocation) {
    ASSERT_EQ(Lookup("DE"), std::vector<bool>{true});
    for (const char* kind : {"garbage", "null"}) {
        SCOPED_TRACE(kind);
        m_Server.Fault(UserLocationIP::INFO_PATH, kind);
        // Asks for FR while DE is held, so a failed reply that still changed the location would
        // show up in the code below.
        EXPECT_EQ(Lookup("FR"), std::vector<bool>{false});
        EXPECT_TRUE(m_Location->IsHasInfo());
        EXPECT_EQ(m_Location->GetCountryCode(), "DE");
    }
    m_Server.Fault(UserLocationIP::INFO_PATH, "");
    EXPECT_EQ(Lookup("FR"), std::vector<bool>{true});
    EXPECT_EQ(m_Location->GetCountryCode(), "FR");
}

TEST_F(UserLocationTest, EachCallReportsAndALookupEndsWithItsModule) {
    std::vector<bool> answers;
    m_Location->RequestInfo([&](bool ok) { answers.push_back(ok); });
    // Sent while the first lookup is still pending. Unlike the time module, this one drops neither
    // call, and both callbacks run.
    m_Location->RequestInfo([&](bool ok) { answers.push_back(ok); });
    m_Host.Step();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));

    m_Location->RequestInfo([&](bool ok) { answers.push_back(ok); });
    // Shows that there is a live request to cancel; without it, the zero after the reset would
    // prove nothing.
    EXPECT_EQ(Engine::WebClient::InFlight(), 1u);
    m_Location.reset();
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u);
    m_Host.Step(2);
    // Still the two answers from before: the cancelled lookup reports neither success nor failure,
    // even after more frames.
    EXPECT_EQ(answers.size(), 2u);
}

} // namespace
