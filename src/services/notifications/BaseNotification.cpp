/*
 * Logs each notification request and, through Init, offers a debug menu entry that sets the delay
 * of a test notification. Reschedule is built on the virtual cancel and schedule calls, so a
 * derived notifier that overrides those two gets a working replacement of the set.
 */
#include "services/notifications/BaseNotification.h"

#include "framework/IDebugMenu.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "framework/ModuleController.h"

#include <charconv>

namespace _TovikModules {

void BaseNotification::Init() {
    Engine::Debug::LogWarning("Notification: Init");
    IDebugMenu* menu = Tovik::ModuleController::debugMenu();
    if (!menu) {
        return;
    }
    // The menu's callback holds a weak pointer, so it neither keeps the notifier alive nor touches
    // it once it is gone.
    std::weak_ptr<BaseNotification> self = weak_from_this();
    menu->AddCheatCodeButtonWithInput(
        "Send Test Notification",
        [self](CheatCodeParam& entry) {
            auto notifier = self.lock();
            if (!notifier || entry.inputParams.empty()) {
                return;
            }
            const std::string& text = entry.inputParams[0]->value;
            int seconds = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            // The whole text must be one number: "10" passes, while "10s" stops before its end and
            // is refused.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
                Engine::Debug::LogError("Send Test Notification: not a whole number of seconds: " + text);
                return;
            }
            // Nothing is sent here; the value waits until a caller reads it through
            // CheatCodeShowNotificationTime.
            notifier->m_CheatCodeShowNotificationTime = seconds;
        },
        {std::make_shared<InputParam>("Second", 10)});
}

void BaseNotification::CancelAllNotification() {
    Engine::Debug::LogWarning("Notification: CancelAllNotification");
}

void BaseNotification::ScheduleNotification(const std::string&, const std::string&,
                                            std::chrono::duration<double>) {
    Engine::Debug::LogWarning("Notification: ScheduleNotification");
}

void BaseNotification::RequestAuthorization() {
    Engine::Debug::LogWarning("Notification: RequestAuthorization");
}

void BaseNotification::Reschedule(const std::vector<Reminder>& reminders) {
    CancelAllNotification();
    for (const Reminder& r : reminders) {
        ScheduleNotification(r.title, r.message, r.delay);
    }
}

const std::string& BaseNotification::GameName() {
    return Engine::Application::ProductName();
}

} // namespace _TovikModules
