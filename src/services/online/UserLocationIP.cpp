/*
 * Looks up the player's country over HTTP and places it in a region. The constructor loads the
 * region table and fixes the request address; RequestInfo then starts a RequestRoutine, which
 * fills m_Info from the JSON reply and calls back. The getters read m_Info, so they give empty
 * strings until a lookup has succeeded. Lookups may overlap, and the last good reply to arrive
 * wins.
 */
#include "services/online/UserLocationIP.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "engine/store/BuildSettings.h"

#include <algorithm>
#include <cctype>

namespace Tovik {
namespace {

const bool s_Rules = Engine::BuildSettings::Declare(UserLocationIP::URL_SETTING, Engine::SettingRule::HttpAddress());

} // namespace

UserLocationIP::UserLocationIP(Engine::Component& runner, const IJsonService& jsoner)
    : m_RoutineRunner(&runner), m_Jsoner(&jsoner) {
    const boost::json::value table = m_Jsoner->Read(COUNTRY_REGION_DB);
    for (const auto& region : table.as_object()) {
        std::map<std::string, std::string> countries;
        for (const auto& country : region.value().as_object()) {
            countries.emplace(std::string(country.key()), std::string(country.value().as_string()));
        }
        // A vector holds the regions because GetRegion takes the first match; a map would sort
        // them by name and change the result.
        m_RegionDB.emplace_back(std::string(region.key()), std::move(countries));
    }
    m_RequestUrl = REQUEST_INFO_URL();
}

UserLocationIP::~UserLocationIP() {
    // The routines refer to this module: they end with it, and their requests are aborted.
    if (Engine::Component* runner = m_RoutineRunner.Get()) {
        // A routine removes its own entry only after its fetch returns, so stopping one that still
        // waits leaves this map unchanged during the loop.
        for (const auto& [token, id] : m_Routines) {
            runner->StopCoroutine(id);
        }
    }
}

std::string UserLocationIP::REQUEST_INFO_URL() {
    return Engine::WebUtility::EndpointFromSetting(URL_SETTING, INFO_PATH);
}

void UserLocationIP::RequestInfo(std::function<void(bool)> callback) {
    Engine::Component* runner = m_RoutineRunner.Get();
    if (runner == nullptr) {
        Engine::Debug::LogError("Error get location info: the routine runner is gone");
        if (callback) {
            callback(false);
        }
        return;
    }
    const int token = ++m_NextToken;
    Engine::RoutineId id = runner->StartCoroutine(RequestRoutine(token, std::move(callback)));
    if (id) {
        m_Routines[token] = id;
    }
}

Engine::Routine UserLocationIP::RequestRoutine(int token, std::function<void(bool)> callback) {
    const Engine::WebRequest request = Engine::WebRequest::Get(m_RequestUrl);
    const Engine::WebResult result = co_await Engine::WebClient::Fetch(request);
    bool ok = false;
    if (!result.Succeeded()) {
        Engine::Debug::Log("Error get location info: " + result.error);
    } else {
        Engine::Debug::Log(Engine::WebUtility::Excerpt(result.text));
        // The record is replaced only after the whole reply was read. A malformed reply is logged
        // and reported as false, and an earlier location stays in place.
        try {
            if (std::optional<CountryInfoIP> info = m_Jsoner->FromJson<CountryInfoIP>(result.text)) {
                m_Info = std::move(*info);
                m_IsHasInfo = true;
                ok = true;
            }
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning(std::string("Location info not read: ") + e.what());
        }
    }
    // Removed before the callback, so one that throws leaves no entry behind for a finished
    // routine.
    m_Routines.erase(token);
    if (callback) {
        callback(ok);
    }
}

std::string UserLocationIP::GetRegion() const {
    if (m_Info.countryCode.empty()) {
        return {};
    }
    std::string code = m_Info.countryCode;
    // The table keys are lower case: a reply of "CH" becomes "ch" and is found under "gdpr" before
    // "europe".
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [region, countries] : m_RegionDB) {
        if (countries.contains(code)) {
            return region;
        }
    }
    return {};
}

bool UserLocationIP::IsRegionGDPR() const {
    // In the editor the answer is true even without a location; elsewhere an unknown country gives
    // an empty region and so false.
    return Engine::Application::IsEditor() || GetRegion() == "gdpr";
}

} // namespace Tovik
