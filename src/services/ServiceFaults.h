#pragma once
// Faults a tester switches on in the local stand-ins from the debug menu, to see how the game
// behaves when a service misbehaves, without a network: ads that never fill, fill late or fail to
// show; consent asked again; the analytics SDK failing its initialisation; the server time
// unreachable or skewed; the location answering a chosen country. Each change writes one log line
// ("Services fault: ..."); nothing is stored, so a fault lasts until it is switched back or the
// game quits. Main thread only.
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

class ServiceFaults {
public:
    enum class AdFill { Normal, Never, Late };

    static AdFill AdsFill() { return s_AdFill; }
    static double AdsFillDelaySeconds() { return s_AdFillDelay; }
    // Real seconds since start at which late ads fill.
    static double AdsFillAt() { return s_AdFillAt; }
    static bool AdsShowFails() { return s_AdShowFails; }
    static bool ConsentRequiredAgain() { return s_ConsentRequired; }
    // An acceptance given while consent is asked again (it counts for the rest of the run).
    static bool ConsentAcceptedAgain() { return s_ConsentAccepted; }
    static bool AnalyticsInitFails() { return s_AnalyticsInitFails; }
    static bool TimeUnreachable() { return s_TimeUnreachable; }
    static double TimeSkewHours() { return s_TimeSkewHours; }
    // Upper-case two-letter code; empty: the real answer.
    static const std::string& LocationCountry() { return s_LocationCountry; }

    static void SetAdsNeverFill(bool on);
    // 0 is normal filling; otherwise ads fill `seconds` of real time from now (at most an hour).
    // False, with an error line and nothing changed, for another value.
    static bool SetAdsFillAfter(double seconds);
    static void SetAdsShowFails(bool on);
    static void SetConsentRequiredAgain(bool on);
    static void NoteConsentAccepted() { s_ConsentAccepted = true; }
    static void SetAnalyticsInitFails(bool on);
    static void SetTimeUnreachable(bool on);
    // Within a year either way; 0 is none. False, with an error line, for another value.
    static bool SetTimeSkewHours(double hours);
    // Two letters (any case), or empty for the real answer. False, with an error line, otherwise.
    static bool SetLocationCountry(std::string_view code);

    static void Reset();

private:
    static inline AdFill s_AdFill = AdFill::Normal;
    static inline double s_AdFillDelay = 0;
    static inline double s_AdFillAt = 0;
    static inline bool s_AdShowFails = false;
    static inline bool s_ConsentRequired = false;
    static inline bool s_ConsentAccepted = false;
    static inline bool s_AnalyticsInitFails = false;
    static inline bool s_TimeUnreachable = false;
    static inline double s_TimeSkewHours = 0;
    static inline std::string s_LocationCountry;
};

} // namespace Tovik
