/*
 * Fills the menu with entries that read and set ServiceFaults. Switches flip one fault per press,
 * while the input entries hand over the content of their single text field when their button is
 * pressed. The state is held by ServiceFaults, not by the entries, which only carry a label or the
 * typed text.
 */
#include "debug/ServiceFaultEntries.h"

#include "debug/CheatCode.h"
#include "engine/scene/World.h"
#include "services/ServiceFaults.h"
#include "services/consent/ConsentController.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string>

namespace _TovikModules {

namespace {

using Tovik::ServiceFaults;

// A switch entry: its label ends in ": On" or ": Off" and a press flips it.
void AddSwitch(CheatCode& menu, const std::string& name, std::function<bool()> read,
               std::function<void(bool)> write) {
    // Builds the label from the state, both at the start and after each press.
    const auto label = [name](bool on) {
        return "Services/" + name + (on ? ": On" : ": Off");
    };
    // The functions are captured by copy because the handler outlives this call.
    menu.AddCheatCodeButton(label(read()), [label, read, write](CheatCodeParam& self) {
        write(!read());
        // The state is read back after the write, so the label shows what was really set and not
        // what was asked for.
        self.buttonText = label(read());
    });
}

// Gives the first field's text, or an empty string when the entry has no field.
std::string InputText(const CheatCodeParam& entry) {
    return entry.inputParams.empty() || !entry.inputParams[0] ? std::string() : entry.inputParams[0]->value;
}

// The whole text as a number; NaN when it is not one.
double Number(std::string text) {
    while (!text.empty() && text.front() == ' ') {
        text.erase(text.begin());
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end has to be checked too: "12"
    // and "1e2" pass, "12h", "1,5" and "+3" give NaN. So do an empty text and a number out of
    // range for a double.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nan("");
    }
    return value;
}

// The consent panel asked again (or let go) at once, when the scene has one.
void RecheckConsent() {
    if (auto* consent = Engine::World::Get().FindObjectOfType<Tovik::ConsentController>()) {
        consent->StartGetConsent(nullptr, {});
    }
}

} // namespace

void AddServiceFaultEntries(CheatCode& menu) {
    AddSwitch(
        menu, "Ads never fill", [] { return ServiceFaults::AdsFill() == ServiceFaults::AdFill::Never; },
        [](bool on) { ServiceFaults::SetAdsNeverFill(on); });
    menu.AddCheatCodeButtonWithInput(
        "Services/Ads fill after seconds",
        [](CheatCodeParam& self) { ServiceFaults::SetAdsFillAfter(Number(InputText(self))); },
        {std::make_shared<InputParam>(std::string(), 0)});
    AddSwitch(
        menu, "Ads fail to show", [] { return ServiceFaults::AdsShowFails(); },
        [](bool on) { ServiceFaults::SetAdsShowFails(on); });
    AddSwitch(
        menu, "Consent required again", [] { return ServiceFaults::ConsentRequiredAgain(); },
        [](bool on) {
            // The fault is set before consent is asked again, so that the new request already runs
            // under it.
            ServiceFaults::SetConsentRequiredAgain(on);
            RecheckConsent();
        });
    AddSwitch(
        menu, "Analytics init fails", [] { return ServiceFaults::AnalyticsInitFails(); },
        [](bool on) { ServiceFaults::SetAnalyticsInitFails(on); });
    AddSwitch(
        menu, "Server time unreachable", [] { return ServiceFaults::TimeUnreachable(); },
        [](bool on) { ServiceFaults::SetTimeUnreachable(on); });
    menu.AddCheatCodeButtonWithInput(
        "Services/Server time skew hours",
        [](CheatCodeParam& self) { ServiceFaults::SetTimeSkewHours(Number(InputText(self))); },
        {std::make_shared<InputParam>(std::string(), 0)});
    menu.AddCheatCodeButtonWithInput(
        "Services/Location country",
        [](CheatCodeParam& self) { ServiceFaults::SetLocationCountry(InputText(self)); },
        {std::make_shared<InputParam>(std::string(), std::string())});
}

} // namespace _TovikModules
