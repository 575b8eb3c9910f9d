#include "services/ServiceFaults.h"

#include "engine/core/Debug.h"
#include "engine/time/Time.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace Tovik {

namespace {

// The refusal message in SetAdsFillAfter spells this limit out as 3600, so change both together.
constexpr double MAX_FILL_DELAY_SECONDS = 3600;
// 8784 hours, the length of a leap year.
constexpr double MAX_SKEW_HOURS = 24 * 366;

void Note(std::string_view what) {
    Engine::Debug::LogWarning("Services fault: " + std::string(what));
}

// Stream formatting keeps the log short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

} // namespace

void ServiceFaults::SetAdsNeverFill(bool on) {
    // The fill modes share one value, so switching this off also ends a late fill, and switching
    // it on replaces one.
    s_AdFill = on ? AdFill::Never : AdFill::Normal;
    Note(std::string("ads never fill ") + OnOff(on));
}

bool ServiceFaults::SetAdsFillAfter(double seconds) {
    // The finite check is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > MAX_FILL_DELAY_SECONDS) {
        Engine::Debug::LogError("Services fault: ads fill delay " + Number(seconds) +
                                " refused: it must be 0 to 3600 seconds");
        return false;
    }
    // Zero also ends a never-fill fault, since it sets the shared mode back to normal.
    if (seconds == 0) {
        s_AdFill = AdFill::Normal;
        s_AdFillDelay = 0;
        Note("ads fill normally");
        return true;
    }
    s_AdFill = AdFill::Late;
    s_AdFillDelay = seconds;
    // Stored as a fixed moment: a delay of 30 set at second 100 gives 130, and setting it again
    // starts the wait over.
    s_AdFillAt = Engine::Time::RealtimeSinceStartup() + seconds;
    Note("ads fill after " + Number(seconds) + " seconds");
    return true;
}

void ServiceFaults::SetAdsShowFails(bool on) {
    s_AdShowFails = on;
    Note(std::string("ads fail to show ") + OnOff(on));
}

void ServiceFaults::SetConsentRequiredAgain(bool on) {
    s_ConsentRequired = on;
    // Cleared on either switch, so an earlier acceptance does not answer a newly raised consent
    // request.
    s_ConsentAccepted = false;
    Note(std::string("consent required again ") + OnOff(on));
}

void ServiceFaults::SetAnalyticsInitFails(bool on) {
    s_AnalyticsInitFails = on;
    Note(std::string("analytics SDK initialisation fails ") + OnOff(on));
}

void ServiceFaults::SetTimeUnreachable(bool on) {
    s_TimeUnreachable = on;
    Note(std::string("server time unreachable ") + OnOff(on));
}

bool ServiceFaults::SetTimeSkewHours(double hours) {
    // The absolute value allows skew into the past as well as the future; NaN and infinity are
    // refused first.
    if (!std::isfinite(hours) || std::fabs(hours) > MAX_SKEW_HOURS) {
        Engine::Debug::LogError("Services fault: time skew " + Number(hours) +
                                " refused: it must be within a year of hours either way");
        return false;
    }
    s_TimeSkewHours = hours;
    Note(hours == 0 ? std::string("server time not skewed")
                    : "server time skewed by " + Number(hours) + " hours");
    return true;
}

bool ServiceFaults::SetLocationCountry(std::string_view code) {
    std::string upper;
    for (unsigned char c : code) {
        if (!std::isalpha(c)) {
            // Emptying the text makes a non-letter fail the length check below: "u1" ends with
            // length 0 and is refused, as is "usa" with 3, while "de" becomes "DE".
            upper.clear();
            break;
        }
        upper.push_back(static_cast<char>(std::toupper(c)));
    }
    // An empty code is let through on purpose, as it clears the override.
    if (!code.empty() && upper.size() != 2) {
        Engine::Debug::LogError("Services fault: location country '" + std::string(code) +
                                "' refused: it must be two letters, or empty for the real answer");
        return false;
    }
    s_LocationCountry = upper;
    Note(upper.empty() ? std::string("location answers for real") : "location answers " + upper);
    return true;
}

void ServiceFaults::Reset() {
    s_AdFill = AdFill::Normal;
    s_AdFillDelay = 0;
    s_AdFillAt = 0;
    s_AdShowFails = false;
    s_ConsentRequired = false;
    s_ConsentAccepted = false;
    s_AnalyticsInitFails = false;
    s_TimeUnreachable = false;
    s_TimeSkewHours = 0;
    s_LocationCountry.clear();
}

} // namespace Tovik
