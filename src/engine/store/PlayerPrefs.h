#pragma once
// The stored key/value settings of the app: one SQLite database file, by default "settings.db"
// in the persistent data folder. Every key holds one value of one kind (integer, float or
// text); setting a key with another kind replaces its value. Reads and writes work on memory;
// Save() writes the changes since the last save as one durable transaction (write-ahead log,
// full sync), so a crash, a kill or a power loss leaves either the previous state or the new
// one on disk. The log is folded into the file at open and at quit.
//
// A file that is not a readable settings database (garbage, truncated, another schema) is
// moved aside next to itself ("settings.db.unreadable-<UTC time>", with its journal or log
// files) with an error logged, and the settings start empty. Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class PlayerPrefs {
public:
    enum class Kind { Int = 0, Float = 1, String = 2 };

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the pending changes. On failure it logs the error, keeps the changes pending for
    // the next Save and answers false.
    static bool Save();

    enum class OpenMode {
        // The game and writing tools: a file that is not a settings database is moved aside.
        Repair,
        // Read-only tools: such a file is left where it is and only reported.
        Inspect,
    };
    enum class OpenStatus {
        Read,       // read, or created new
        CannotRead, // left as it is (locked, a folder in its place, no permission): memory only
        Unreadable, // not a settings database, left in place: memory only
        MovedAside, // not a settings database, moved to `aside`; the settings start empty
    };
    struct OpenResult {
        OpenStatus status = OpenStatus::Read;
        std::string reason; // why the file could not be read
        std::filesystem::path aside;
    };

    // Opens the settings file at `path` (created when missing), dropping whatever was open.
    // Without a call, the first use opens "settings.db" in Application::PersistentDataPath().
    static OpenResult Open(const std::filesystem::path& path, OpenMode mode = OpenMode::Repair);
    // Settings with no file behind them (a replay's): saves succeed and write nothing.
    static void OpenInMemory();
    // Folds the write-ahead log into the file; the game calls it at quit.
    static void Checkpoint();
    // Checkpoints and closes the file; changes not saved are dropped.
    static void Close();
    static bool IsOpen();
    // The file in use (opening the default one if none is open).
    static std::filesystem::path Path();

    // For tools: every key in order, and the kind stored under one.
    static std::vector<std::string> Keys();
    static std::optional<Kind> KindOf(std::string_view key);
    static std::string_view KindName(Kind kind);

private:
    static bool SaveNow();
};

} // namespace Engine
