#pragma once
// The reminders of the persistent module holder: every move to the background and every quit
// cancels what is pending and schedules the table again, its first 500 reminders at most. Main
// thread only.
#include "framework/BaseBehaviour.h"
#include "services/notifications/BaseNotification.h"
#include "services/notifications/NotificationData.h"

#include <memory>

namespace _TovikModules {

class NotificationBehaviour : public Tovik::BaseBehaviour {
public:
    static constexpr std::string_view RESOURCE_NAME = "NotificationData";
    // The longest delay a reminder may have.
    static constexpr double MAX_DELAY_SECONDS = 30.0 * 86400.0;
    // The most reminders pending at once, as phones cap them; the rest of the table is left out.
    static constexpr size_t MAX_PENDING = 500;

    // The table from the packaged resource, read once; a missing resource stays missing.
    Engine::Ref<NotificationData> Data();
    // One notifier per component, made on first use.
    Engine::Ref<BaseNotification> Notification();

    void Init();
    void RegisterNotification();

    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;

private:
    static void AddChecked(std::vector<BaseNotification::Reminder>& reminders, const std::string& what,
                           const std::string& message, std::chrono::duration<double> delay);
};

} // namespace _TovikModules
