#pragma once
// The desktop's stand-in for the phone's notifier: the pending set lives in notifications.json in
// the data folder (replaced whole, never torn) and every call is one line of
// notifications_history.jsonl, so a developer can see what the phone would show. Main thread only.
#include "services/notifications/BaseNotification.h"

#include <filesystem>
#include <vector>

namespace _TovikModules {

class DesktopNotification : public BaseNotification {
public:
    static constexpr std::string_view PENDING_FILE_NAME = "notifications.json";
    static constexpr std::string_view HISTORY_FILE_NAME = "notifications_history.jsonl";

    void CancelAllNotification() override;
    void ScheduleNotification(const std::string& title, const std::string& message,
                              std::chrono::duration<double> timeSpan) override;
    void RequestAuthorization() override;
    // One rewrite of the pending file and one append to the history for the whole set.
    void Reschedule(const std::vector<Reminder>& reminders) override;

    struct Pending {
        std::string title;
        std::string message;
        double delaySeconds = 0;
        std::string fireAtUtc;
    };
    const std::vector<Pending>& PendingSet() const { return m_Pending; }

private:
    // Adds to the pending set and returns its history line.
    std::string Add(const std::string& title, const std::string& message, std::chrono::duration<double> delay);
    void WritePending() const;
    static std::string CancelLine();
    static void AppendHistory(std::string_view lines);
    std::vector<Pending> m_Pending;
};

} // namespace _TovikModules
