/*
 * Mirrors notification requests into two files: the pending set, rewritten whole from m_Pending,
 * and a history that grows with each request. Every change goes to m_Pending first, then to the
 * pending file, then to the history. Single calls write both files each time, while Reschedule
 * gathers all changes and writes once at the end.
 */
#include "services/notifications/DesktopNotification.h"

#include "data/JsonConvert.h"
#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Debug.h"
#include "engine/time/WallClock.h"
#include "services/LocalStandIn.h"

#include <boost/json.hpp>
#include <ctime>
#include <fstream>

namespace _TovikModules {

namespace {

std::filesystem::path DataFile(std::string_view name) {
    return Engine::Application::PersistentDataPath() / name;
}

} // namespace

void DesktopNotification::CancelAllNotification() {
    BaseNotification::CancelAllNotification();
    m_Pending.clear();
    WritePending();
    AppendHistory(CancelLine());
}

void DesktopNotification::ScheduleNotification(const std::string& title, const std::string& message,
                                               std::chrono::duration<double> timeSpan) {
    BaseNotification::ScheduleNotification(title, message, timeSpan);
    // Add has to run before WritePending, which writes whatever m_Pending holds at that moment.
    const std::string line = Add(title, message, timeSpan);
    WritePending();
    AppendHistory(line);
}

void DesktopNotification::Reschedule(const std::vector<Reminder>& reminders) {
    // The file is replaced with a sync, which costs as much as the whole set: once, not once a reminder.
    BaseNotification::CancelAllNotification();
    m_Pending.clear();
    std::string history = CancelLine();
    // The base versions are called by qualified name, so they log without reaching this class's
    // overrides, which would write the files for each reminder. Two reminders give three history
    // lines in one append: the cancel line, then one for each reminder.
    for (const Reminder& r : reminders) {
        BaseNotification::ScheduleNotification(r.title, r.message, r.delay);
        history += '\n';
        history += Add(r.title, r.message, r.delay);
    }
    WritePending();
    AppendHistory(history);
}

std::string DesktopNotification::Add(const std::string& title, const std::string& message,
                                     std::chrono::duration<double> delay) {
    // One reading of the clock serves both stamps, so the fire time lies exactly the delay after
    // the logged time. The delay must be finite and fit the system clock's range, or the cast
    // below has no defined result.
    const auto now = Engine::WallClock::NowUtc();
    const auto fireAt = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(delay);
    m_Pending.push_back({title, message, delay.count(), Tovik::LocalStandIn::UtcStamp(fireAt)});
    // The fire time is taken from the entry just added, so the history and the pending file show
    // the same stamp.
    return Tovik::JsonConvert::Serialize(boost::json::object{{"time", Tovik::LocalStandIn::UtcStamp(now)},
                                                             {"kind", "schedule"},
                                                             {"title", title},
                                                             {"message", message},
                                                             {"delaySeconds", delay.count()},
                                                             {"fireAtUtc", m_Pending.back().fireAtUtc}});
}

std::string DesktopNotification::CancelLine() {
    return Tovik::JsonConvert::Serialize(
        boost::json::object{{"time", Tovik::LocalStandIn::UtcStamp()}, {"kind", "cancel_all"}});
}

void DesktopNotification::RequestAuthorization() {
    BaseNotification::RequestAuthorization();
    // The request is recorded in the history alone; the pending set stays as it was.
    AppendHistory(Tovik::JsonConvert::Serialize(
        boost::json::object{{"time", Tovik::LocalStandIn::UtcStamp()}, {"kind", "request_authorization"}}));
}

void DesktopNotification::WritePending() const {
    boost::json::array pending;
    for (const Pending& p : m_Pending) {
        pending.push_back(boost::json::object{{"title", p.title},
                                              {"message", p.message},
                                              {"delaySeconds", p.delaySeconds},
                                              {"fireAtUtc", p.fireAtUtc},
                                              {"channel", NOTIFICATION_CHANNEL_ID}});
    }
    std::string error;
    const std::string text =
        Tovik::JsonConvert::Serialize(boost::json::object{{"pending", std::move(pending)}});
    // A failed write is logged and m_Pending keeps its entries, so the next successful write
    // carries the full set again.
    if (!Engine::WriteFileAtomically(DataFile(PENDING_FILE_NAME), text + "\n", error)) {
        Engine::Debug::LogError("Notification: " + error);
    }
}

void DesktopNotification::AppendHistory(std::string_view lines) {
    Tovik::LocalStandIn::AppendLine(DataFile(HISTORY_FILE_NAME), lines);
}

} // namespace _TovikModules
