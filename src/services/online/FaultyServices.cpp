/*
 * Puts the debug faults between callers and the wrapped time server and location modules. Time
 * requests go on to the inner server and their answers come back through Filter, while the clock
 * getters shift the inner value by the skew. A chosen country makes the location getters answer
 * from that code and the region table instead of the inner module. The fault settings are read
 * again on each call, so a switched fault takes effect without rebuilding the wrappers.
 */
#include "services/online/FaultyServices.h"

#include "services/ServiceFaults.h"
#include "services/online/UserLocationIP.h"

#include <boost/json.hpp>

#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

namespace Tovik {

namespace {

DateTime Skewed(const DateTime& at) {
    const double hours = ServiceFaults::TimeSkewHours();
    if (hours == 0) {
        return at;
    }
    // Hours become whole ticks, rounded to the nearest: 1.5 gives 5400 seconds' worth, and a
    // negative skew moves the clock back.
    return at +
           DateTime::Ticks(std::llround(hours * 3600.0 * static_cast<double>(DateTime::TICKS_PER_SECOND)));
}

// The region table of the location module, read once: (region, code -> name) in table order.
const std::vector<std::pair<std::string, boost::json::object>>& Regions() {
    // Boost.JSON objects iterate in insertion order, so the vector keeps the order of the text,
    // which decides the region of a code listed twice.
    static const std::vector<std::pair<std::string, boost::json::object>> regions = [] {
        std::vector<std::pair<std::string, boost::json::object>> out;
        const boost::json::value table = boost::json::parse(UserLocationIP::COUNTRY_REGION_DB);
        for (const auto& [region, countries] : table.as_object()) {
            out.emplace_back(std::string(region), countries.as_object());
        }
        return out;
    }();
    return regions;
}

std::string LowerCode() {
    std::string code = ServiceFaults::LocationCountry();
    for (char& c : code) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

} // namespace

std::function<void(bool)> FaultyTimeServer::Filter(std::function<void(bool)> callback) {
    // The fault is read when the answer arrives, not when the request is made, and it can only
    // turn a success into a failure. The lambda holds the callback alone and no pointer to the
    // wrapper.
    return [callback = std::move(callback)](bool success) {
        if (callback) {
            callback(success && !ServiceFaults::TimeUnreachable());
        }
    };
}

void FaultyTimeServer::RequestTimeAuto(float delayTime, std::function<void(bool)> callback) {
    m_Inner->RequestTimeAuto(delayTime, Filter(std::move(callback)));
}

void FaultyTimeServer::RequestTimeNow(std::function<void(bool)> callback) {
    m_Inner->RequestTimeNow(Filter(std::move(callback)));
}

bool FaultyTimeServer::IsHaveTimeNow() const {
    return !ServiceFaults::TimeUnreachable() && m_Inner->IsHaveTimeNow();
}

DateTime FaultyTimeServer::GetTimeNowToLocal() const {
    return Skewed(m_Inner->GetTimeNowToLocal());
}

DateTime FaultyTimeServer::GetTimeNow() const {
    return Skewed(m_Inner->GetTimeNow());
}

void FaultyUserLocation::RequestInfo(std::function<void(bool)> callback) {
    // The inner module is not asked at all, and the callback runs before this call returns.
    if (!ServiceFaults::LocationCountry().empty()) {
        if (callback) {
            callback(true);
        }
        return;
    }
    m_Inner->RequestInfo(std::move(callback));
}

std::string FaultyUserLocation::GetAddressInfo() const {
    return ServiceFaults::LocationCountry().empty() ? m_Inner->GetAddressInfo() : std::string("127.0.0.1");
}

std::string FaultyUserLocation::GetCountryName() const {
    if (ServiceFaults::LocationCountry().empty()) {
        return m_Inner->GetCountryName();
    }
    const std::string code = LowerCode();
    for (const auto& [region, countries] : Regions()) {
        if (const boost::json::value* name = countries.if_contains(code)) {
            return std::string(name->as_string());
        }
    }
    // A code absent from the table serves as its own name, in the letter case it was given.
    return ServiceFaults::LocationCountry();
}

std::string FaultyUserLocation::GetCountryCode() const {
    return ServiceFaults::LocationCountry().empty() ? m_Inner->GetCountryCode()
                                                    : ServiceFaults::LocationCountry();
}

std::string FaultyUserLocation::GetRegion() const {
    if (ServiceFaults::LocationCountry().empty()) {
        return m_Inner->GetRegion();
    }
    const std::string code = LowerCode();
    for (const auto& [region, countries] : Regions()) {
        if (countries.contains(code)) {
            return region;
        }
    }
    return {};
}

bool FaultyUserLocation::IsRegionGDPR() const {
    // The chosen country decides through GetRegion, not the inner answer, because UserLocationIP
    // reports true in the editor whatever the country.
    return ServiceFaults::LocationCountry().empty() ? m_Inner->IsRegionGDPR() : GetRegion() == "gdpr";
}

bool FaultyUserLocation::IsHasInfo() const {
    return !ServiceFaults::LocationCountry().empty() || m_Inner->IsHasInfo();
}

} // namespace Tovik
