/*
 * Collects log messages in a bounded queue that a mutex guards. InstallHandler reads the bound and
 * hooks the logger; from then on each message becomes a Logs entry and passes through AddLog,
 * which trims from the front. GetLog copies the queue out, and Reset unhooks the logger and
 * restores the defaults.
 */
#include "services/SaveLog.h"

#include "data/DateTime.h"
#include "data/NumberText.h"
#include "data/PlayerSecret.h"
#include "engine/store/BuildSettings.h"

#include <deque>
#include <mutex>

namespace {

// The mutex guards every other field. The dropped total grows until Reset, and a handlerId of 0
// means no handler is installed.
struct Store {
    std::mutex mutex;
    std::deque<Logs> logs;
    size_t maxEntries = SaveLog::DEFAULT_MAX_ENTRIES;
    size_t dropped = 0;
    int handlerId = 0;
};

// Built on first use, so logging during static initialisation of another source file finds a
// constructed store.
Store& TheStore() {
    static Store store;
    return store;
}

// Empty: the default.
const bool s_Rules = Engine::BuildSettings::Declare(
    "support.log_max_entries", Engine::SettingRule::WholeNumber(1, SaveLog::MAX_ENTRIES).OrEmpty());

// Checks the range again at run time and falls back to the default with a warning, so a bad
// setting never stops logging.
size_t ConfiguredMaxEntries() {
    std::string text = Engine::BuildSettings::GetOr("support.log_max_entries", "");
    if (text.empty()) {
        return SaveLog::DEFAULT_MAX_ENTRIES;
    }
    std::optional<long long> value = Tovik::NumberText::Parse<long long>(text);
    if (!value || *value < 1 || *value > static_cast<long long>(SaveLog::MAX_ENTRIES)) {
        Engine::Debug::LogWarning(
            "SaveLog: support.log_max_entries must be a whole number from 1 to " +
            std::to_string(SaveLog::MAX_ENTRIES) + "; using " +
            std::to_string(SaveLog::DEFAULT_MAX_ENTRIES));
        return SaveLog::DEFAULT_MAX_ENTRIES;
    }
    return static_cast<size_t>(*value);
}

} // namespace

void SaveLog::AddLog(Logs log) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.logs.push_back(std::move(log));
    // With a bound of 3, five messages leave the last three and a dropped total of 2.
    while (s.logs.size() > s.maxEntries) {
        s.logs.pop_front();
        ++s.dropped;
    }
}

std::vector<Logs> SaveLog::GetLog() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    std::vector<Logs> snapshot;
    // One extra place for the note about dropped messages.
    snapshot.reserve(s.logs.size() + 1);
    if (s.dropped > 0) {
        Logs note;
        note.condition = std::to_string(s.dropped) + " earlier log messages were dropped to keep the last " +
                         std::to_string(s.maxEntries);
        note.type = Engine::LogType::Warning;
        // Takes the oldest kept message's time, so the note fits the time order of the list.
        note.dateTime = s.logs.empty() ? std::string() : s.logs.front().dateTime;
        snapshot.push_back(std::move(note));
    }
    snapshot.insert(snapshot.end(), s.logs.begin(), s.logs.end());
    return snapshot;
}

size_t SaveLog::DroppedCount() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.dropped;
}

void SaveLog::SetMaxEntries(size_t maxEntries) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // At least 1, so the newest message survives trimming.
    s.maxEntries = maxEntries < 1 ? 1 : maxEntries;
    while (s.logs.size() > s.maxEntries) {
        s.logs.pop_front();
        ++s.dropped;
    }
}

void SaveLog::InstallHandler() {
    Store& s = TheStore();
    {
        // The lock ends with this block, because SetMaxEntries below takes the same mutex, which
        // is not recursive.
        std::lock_guard lock(s.mutex);
        if (s.handlerId != 0) {
            return;
        }
    }
    SetMaxEntries(ConfiguredMaxEntries());
    int id = Engine::Debug::AddMessageHandler(
        [](std::string_view message, std::string_view stackTrace, Engine::LogType type) {
            // Runs on the thread that logged; the entry is built before AddLog takes the lock,
            // which keeps the locked part short.
            Logs log;
            log.condition = std::string(message);
            log.stackTrace = std::string(stackTrace);
            log.type = type;
            log.dateTime = Tovik::DateTime::Now().Format(Tovik::PlayerSecret::DATE_TIME_FORMAT);
            AddLog(std::move(log));
        });
    std::lock_guard lock(s.mutex);
    s.handlerId = id;
}

void SaveLog::Reset() {
    Store& s = TheStore();
    int id = 0;
    {
        std::lock_guard lock(s.mutex);
        id = s.handlerId;
        s.handlerId = 0;
        s.logs.clear();
        s.dropped = 0;
        s.maxEntries = DEFAULT_MAX_ENTRIES;
    }
    // Done after the lock is released, so the mutex is not held during a call into the logger,
    // whose handler takes it too.
    if (id != 0) {
        Engine::Debug::RemoveMessageHandler(id);
    }
}
