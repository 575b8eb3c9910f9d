#pragma once
// The seam to the platform's local notifications. The base only logs; a platform notifier derives
// from it. Main thread only.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace _TovikModules {

class BaseNotification : public std::enable_shared_from_this<BaseNotification> {
public:
    static constexpr std::string_view NOTIFICATION_CHANNEL_ID = "notification_channel";

    virtual ~BaseNotification() = default;
    // Logs and adds the "Send Test Notification" entry to the debug menu.
    virtual void Init();
    virtual void CancelAllNotification();
    virtual void ScheduleNotification(const std::string& title, const std::string& message,
                                      std::chrono::duration<double> timeSpan);
    virtual void RequestAuthorization();

    struct Reminder {
        std::string title;
        std::string message;
        std::chrono::duration<double> delay{};
    };
    // Cancels what is pending and schedules `reminders` in its place. The base makes one call a
    // reminder; a notifier that stores its pending set stores it once for the whole set.
    virtual void Reschedule(const std::vector<Reminder>& reminders);

    // The title of every notification: the product name.
    static const std::string& GameName();
    int CheatCodeShowNotificationTime() const { return m_CheatCodeShowNotificationTime; }

protected:
    int m_CheatCodeShowNotificationTime = 0;
};

} // namespace _TovikModules
