/*
 * Turns the notification table into a list of reminders and hands it to the notifier whenever the
 * application pauses or quits. Data and Notification supply the table and the notifier on first
 * use. RegisterNotification puts a requested test notification first, then the table's entries in
 * order, drops those without a usable message or delay, and cuts the list to its cap before one
 * Reschedule call.
 */
#include "services/notifications/NotificationBehaviour.h"

#include "data/JsonConvert.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "services/notifications/DesktopNotification.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace _TovikModules {

Engine::Ref<NotificationData> NotificationBehaviour::Data() {
    return SingleCreateIfNotExist<NotificationData>(
        []() -> std::shared_ptr<NotificationData> {
            const auto file = Engine::Assets::Root() / "resources" / (std::string(RESOURCE_NAME) + ".json");
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                Engine::Debug::LogWarning("Notification: no resource " + std::string(RESOURCE_NAME));
                return nullptr;
            }
            std::ostringstream text;
            text << in.rdbuf();
            try {
                // Text that does not parse ends like a missing file: a log entry and no table.
                return std::make_shared<NotificationData>(
                    Tovik::JsonConvert::FromJson<NotificationData>(text.str()));
            } catch (const std::exception& e) {
                Engine::Debug::LogError("Notification: cannot read " + file.string() + ": " + e.what());
                return nullptr;
            }
        },
        "");
}

Engine::Ref<BaseNotification> NotificationBehaviour::Notification() {
    // The desktop stand-in records what a phone's notifier would be asked to do.
    return SingleCreateIfNotExist<BaseNotification>(
        []() -> std::shared_ptr<BaseNotification> { return std::make_shared<DesktopNotification>(); }, "");
}

void NotificationBehaviour::Init() {
    Notification()->Init();
}

void NotificationBehaviour::AddChecked(std::vector<BaseNotification::Reminder>& reminders,
                                       const std::string& what, const std::string& message,
                                       std::chrono::duration<double> delay) {
    const double seconds = delay.count();
    // Both bounds are allowed. An entry of 30 days gives 2592000 seconds and passes; 31 days gives
    // 2678400 and is skipped. NaN fails both comparisons, so isfinite has to catch it.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > MAX_DELAY_SECONDS) {
        Engine::Debug::LogWarning("Notification: " + what +
                                  " skipped: its delay is not between 0 and 30 days");
        return;
    }
    reminders.push_back({BaseNotification::GameName(), message, delay});
}

void NotificationBehaviour::RegisterNotification() {
    auto data = Data();
    // Without a table the method leaves before Reschedule, so whatever was pending stays pending.
    if (!data) {
        return;
    }
    auto notifier = Notification();
    std::vector<BaseNotification::Reminder> reminders;
    // Zero means no test was asked for. The test goes in first so that the cap below cuts the end
    // of the table instead.
    if (notifier->CheatCodeShowNotificationTime() != 0) {
        if (data->listMgs.empty()) {
            Engine::Debug::LogWarning(
                "Notification: test notification skipped: no random message in the table");
        } else {
            AddChecked(reminders, "test notification", data->RandomMessage(),
                       std::chrono::duration<double>(notifier->CheatCodeShowNotificationTime()));
        }
    }
    for (size_t i = 0; i < data->listInfo.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string what = "entry " + std::to_string(i);
        // GetMessage would draw from the empty pool here and throw, which would lose the whole
        // round rather than one entry.
        if (data->listInfo[i].message.empty() && data->listMgs.empty()) {
            Engine::Debug::LogWarning("Notification: " + what +
                                      " skipped: no message and no random message to draw");
            continue;
        }
        AddChecked(reminders, what, data->GetMessage(index), data->GetTimeSpan(index));
    }
    // With 503 reminders the log reports 3 left out and the first 500 remain.
    if (reminders.size() > MAX_PENDING) {
        Engine::Debug::LogWarning("Notification: " + std::to_string(reminders.size() - MAX_PENDING) +
                                  " reminders left out: at most " + std::to_string(MAX_PENDING) +
                                  " are scheduled, the first in the table");
        reminders.resize(MAX_PENDING);
    }
    // An empty list is passed on too, since the call also cancels the earlier set.
    notifier->Reschedule(reminders);
}

void NotificationBehaviour::OnApplicationPause(bool pause) {
    if (pause) {
        RegisterNotification();
    }
}

void NotificationBehaviour::OnApplicationQuit() {
    RegisterNotification();
}

} // namespace _TovikModules
