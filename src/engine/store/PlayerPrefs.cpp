/*
 * Keeps a title's settings as typed values in an in-memory map, backed by a one-table SQLite file.
 * Reads and writes touch the map; a write also marks its key as pending, and a save sends the
 * pending keys to the file in one transaction. The first access opens the default file if nothing
 * is open yet. Opening checks the file and loads it whole; a damaged file is moved aside or left
 * in place, and one that cannot be read now leaves the settings in memory until a later save can
 * open it. The state comes from the current Context, and opening and saving assert the main
 * thread.
 */
#include "engine/store/PlayerPrefs.h"

#include "engine/replay/Replay.h"

#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/time/WallClock.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <variant>

namespace Engine {
namespace {

// Stored in the file as user_version. Raising it without a migration step makes existing files
// fail the version check in Load, and Open then treats them as unreadable.
constexpr int SCHEMA_VERSION = 1;
// `value` has no declared type, so SQLite keeps what was bound: the text "12" stays text and does
// not turn into a number. It also allows NULL, which a NaN float needs.
constexpr const char* SCHEMA =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

using Value = std::variant<int, float, std::string>;

// sqlite3_close_v2 puts the real close off while a statement is still unfinalized, so a Stmt that
// outlives its Db does no harm.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

} // namespace

// `values` is what reads see, `dirty` is what the file still lacks. A key in `dirty` but not in
// `values` is a pending delete. `open` with a null `db` and `memoryOnly` false means the file
// could not be used, and SaveNow tries it again.
struct PrefsState {
    bool open = false;
    std::filesystem::path path;
    Db db;
    std::map<std::string, Value, std::less<>> values;
    // Keys set or deleted since the last save; a DeleteAll since then empties the table first.
    std::set<std::string, std::less<>> dirty;
    // Also tells SaveNow not to bring stored values back into memory when it opens the file late.
    bool clearAll = false;
    bool memoryOnly = false; // a replay's: no file behind it
};

TOVIK_ENGINE_STATE(PrefsState)

namespace {

PrefsState& State() {
    return Context::Current().Get<PrefsState>();
}

// Reports the latest call on the handle, so read it before a ROLLBACK or another call replaces the
// message. SQLite leaves the handle null when it could not allocate one.
std::string DbError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

// Null on failure; the reason stays on `db` for DbError or SqlError.
Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return Stmt(stmt);
}

// Runs several statements separated by semicolons and stops at the first that fails, so a failure
// after BEGIN can leave a transaction open for the caller to roll back.
bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Load returns this on failure and nullopt on success. `unreadable` steers Open: true leads to
// moving the file aside (or leaving it, in Inspect mode), false to leaving it alone and working in
// memory. It defaults to true because the content checks in Load report a bad file.
struct LoadError {
    std::string reason;
    // The file is not a settings database, as opposed to one that cannot be read now (locked,
    // no permission, out of memory).
    bool unreadable = true;
};

LoadError SqlError(sqlite3* db) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT. Without the mask such variants would count as a passing failure.
    int code = sqlite3_extended_errcode(db) & 0xff;
    return {DbError(db), code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT};
}

// Reads the whole file into `values`, creating the table in a new file.
std::optional<LoadError> Load(sqlite3* db, std::map<std::string, Value, std::less<>>& values) {
    // sqlite3_open_v2 does not read the file's content, so a locked file or one that is no
    // database shows up here first.
    Stmt check = Prepare(db, "PRAGMA quick_check");
    if (!check) {
        return SqlError(db);
    }
    int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
        return SqlError(db);
    }
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict != "ok") {
        return LoadError{"integrity check: " + verdict};
    }
    // This is the unique_ptr's reset: it finalizes the statement and ends its read, unlike
    // sqlite3_reset, which keeps a statement for reuse.
    check.reset();

    Stmt tables = Prepare(db, "SELECT count(*) FROM sqlite_master");
    if (!tables || sqlite3_step(tables.get()) != SQLITE_ROW) {
        return SqlError(db);
    }
    // A zero-length file passes quick_check and counts 0 here. A database that already has tables
    // goes on to the version check instead.
    if (sqlite3_column_int(tables.get(), 0) == 0) {
        // A new (or empty) file.
        tables.reset();
        // Table and version are committed together, so an interrupted start cannot leave a table
        // whose version is still 0, which the next Load would refuse.
        std::string create = std::string("BEGIN; ") + SCHEMA +
                             "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + "; COMMIT;";
        // The file holds nothing worth moving aside, so the failure (a read-only folder, say) is
        // reported as not unreadable.
        if (!Exec(db, create.c_str())) {
            std::string error = DbError(db);
            Exec(db, "ROLLBACK");
            return LoadError{"cannot create the settings table: " + error, false};
        }
        return std::nullopt;
    }
    tables.reset();

    // SQLite gives a database user_version 0 unless someone sets it, so another program's file is
    // normally refused here.
    Stmt version = Prepare(db, "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW ||
        sqlite3_column_int(version.get(), 0) != SCHEMA_VERSION) {
        return LoadError{"not a settings database (unknown schema version)"};
    }
    version.reset();

    Stmt rows = Prepare(db, "SELECT key, kind, value FROM prefs");
    if (!rows) {
        return LoadError{"not a settings database: " + DbError(db)};
    }
    // `values` fills row by row, so a failure partway leaves it partly filled; callers clear it or
    // pass a scratch map.
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // The column's TEXT affinity turns numbers into text but lets a blob through.
        if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) {
            return LoadError{"a key that is not text"};
        }
        // The length comes from the byte count, so a key containing a zero byte is not cut short.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0)),
                        static_cast<size_t>(sqlite3_column_bytes(rows.get(), 0)));
        int type = sqlite3_column_type(rows.get(), 2);
        switch (sqlite3_column_int(rows.get(), 1)) {
        case static_cast<int>(PlayerPrefs::Kind::Int): {
            // SQLite integers have 64 bits. A stored 3000000000 is refused rather than wrapped
            // into some other int.
            sqlite3_int64 v = sqlite3_column_int64(rows.get(), 2);
            if (type != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max()) {
                return LoadError{"key '" + key + "': the integer slot holds no 32-bit integer"};
            }
            values[key] = static_cast<int>(v);
            break;
        }
        case static_cast<int>(PlayerPrefs::Kind::Float):
            if (type == SQLITE_NULL) {
                // SQLite keeps a NaN as NULL.
                values[key] = std::numeric_limits<float>::quiet_NaN();
                break;
            }
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
                return LoadError{"key '" + key + "': the float slot holds no number"};
            }
            values[key] = static_cast<float>(sqlite3_column_double(rows.get(), 2));
            break;
        case static_cast<int>(PlayerPrefs::Kind::String): {
            if (type != SQLITE_TEXT) {
                return LoadError{"key '" + key + "': the text slot holds no text"};
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 2));
            values[key] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(rows.get(), 2)));
            break;
        }
        default:
            return LoadError{"key '" + key + "': unknown slot kind"};
        }
    }
    // The loop also ends on an error such as a lock or a damaged page; without this check a
    // partial read would pass for a complete one.
    if (rc != SQLITE_DONE) {
        return SqlError(db);
    }
    return std::nullopt;
}

// Sixteen characters with no colon, fit for a file name. It resolves to one second, so two stamps
// can be equal; MoveAside handles that.
std::string UtcStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(WallClock::NowUtc());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

// SQLite finds these by name beside the database. One left behind would be taken as belonging to
// the new file created at the same path.
const char* const SIDE_FILES[] = {"-journal", "-wal", "-shm"};

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

// SQLite deletes a rollback journal that it cannot play back before the file is known to be
// bad; a second name for it keeps its bytes until then.
std::filesystem::path KeptJournal(const std::filesystem::path& path) {
    return WithSuffix(path, "-journal.kept");
}

// Must run before SQLite first reads the file. The hard link keeps the bytes after SQLite removes
// its own name for them; the copy serves file systems without hard links. Errors are ignored, so a
// journal that cannot be kept does not stop the open. A name left from an earlier run is removed
// first, or the link would fail.
void KeepJournal(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path kept = KeptJournal(path);
    std::filesystem::remove(kept, ec);
    const std::filesystem::path journal = WithSuffix(path, "-journal");
    if (std::filesystem::is_regular_file(journal, ec)) {
        std::filesystem::create_hard_link(journal, kept, ec);
        if (ec) {
            std::filesystem::copy_file(journal, kept, ec);
        }
    }
}

void DropKeptJournal(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(KeptJournal(path), ec);
}

// Left in place: the journal SQLite dropped goes back under its name.
void RestoreKeptJournal(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path journal = WithSuffix(path, "-journal");
    // If the journal is still under its own name, nothing was lost and just the extra name is
    // dropped.
    if (!std::filesystem::exists(journal, ec) && std::filesystem::exists(KeptJournal(path), ec)) {
        std::filesystem::rename(KeptJournal(path), journal, ec);
    }
    DropKeptJournal(path);
}

// Moves the unreadable file and its journal and log files aside; nothing is deleted. Answers
// the new name, or empty with `error` set when the file could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path aside = WithSuffix(path, ".unreadable-" + UtcStamp());
    std::error_code ec;
    // A second file in the same second gets the stamp plus -2, then -3, so an earlier one is not
    // overwritten by the rename.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = WithSuffix(path, ".unreadable-" + UtcStamp() + "-" + std::to_string(n));
    }
    // The main file goes first: if this fails, its side files have not moved and still match it.
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        DropKeptJournal(path);
        return {};
    }
    // The suffix is added to the new name, so SQLite still pairs the files if someone opens the
    // moved database.
    for (const char* suffix : SIDE_FILES) {
        const std::filesystem::path side = WithSuffix(path, suffix);
        if (std::filesystem::exists(side, ec)) {
            std::filesystem::rename(side, WithSuffix(aside, suffix), ec);
        }
    }
    const std::filesystem::path kept = KeptJournal(path);
    if (std::filesystem::exists(kept, ec)) {
        // If SQLite left the journal in place, the loop above has moved it and the kept name is a
        // duplicate; otherwise the kept one takes its place.
        if (std::filesystem::exists(WithSuffix(aside, "-journal"), ec)) {
            std::filesystem::remove(kept, ec);
        } else {
            std::filesystem::rename(kept, WithSuffix(aside, "-journal"), ec);
        }
    }
    return aside;
}

Db OpenDb(const std::filesystem::path& path, std::string& error) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before the result is checked, because SQLite usually hands back a handle even when
    // the open fails, and it must be closed.
    Db db(raw);
    if (rc != SQLITE_OK) {
        error = DbError(raw);
        return nullptr;
    }
    // Waits up to two seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(raw, 2000);
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

// Set once the file is known good, so a file found bad is moved aside as it was found. With the
// log, a commit is one append and one sync instead of a journal written, synced and deleted;
// full sync keeps a committed save through a power loss.
void UseLog(sqlite3* db) {
    // The journal mode is recorded in the file, but synchronous belongs to the connection, so this
    // runs after each successful open. The result is ignored: if the log cannot be turned on,
    // saves go on with the mode in force.
    Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
}

// A file found bad is closed without folding its log into it, so what is moved aside is what
// was found.
void CloseBad(Db& db) {
    // Null is accepted, since callers also come here after OpenDb has failed.
    if (db) {
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.reset();
    }
}

void CheckpointDb(sqlite3* db) {
    // Passive: never waits for another process that has the file open.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Open sets `open` even when the file cannot be used, so a bad file is tried once here and not
// again on each read.
void EnsureOpen() {
    if (!State().open) {
        PlayerPrefs::Open(Application::PersistentDataPath() / "settings.db");
    }
}

// Changes memory and marks the key; nothing reaches the file until a save. Values of different
// kinds compare unequal, so setting 1.0f over the int 1 replaces it and changes the key's kind. A
// NaN is unequal to itself, so setting it again marks the key again.
void Set(std::string_view key, Value value) {
    EnsureOpen();
    PrefsState& s = State();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::move(value));
    } else if (it->second == value) {
        // The file holds it already, or a save still to come will: a start that sets what it
        // found (a returning player's consent) costs no synced write.
        return;
    } else {
        it->second = std::move(value);
    }
    // Looking first avoids building a string for a key that is already marked.
    if (s.dirty.find(key) == s.dirty.end()) {
        s.dirty.emplace(key);
    }
}

// Null both for a missing key and for one of another kind; nothing is converted. After
// SetInt("volume", 3), GetFloat("volume", 0.5f) answers 0.5. The pointer refers into the map, so
// use it before the entry changes.
template <class T> const T* Find(std::string_view key) {
    EnsureOpen();
    auto& values = State().values;
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

// The variant's index is written as the kind, and Load compares it with PlayerPrefs::Kind, so the
// order of types in Value must match that enum. SQLITE_STATIC means SQLite does not copy the text:
// key and value must stay unchanged until the statement has been stepped and its bindings cleared.
bool Bind(sqlite3_stmt* stmt, const std::string& key, const Value& value) {
    bool ok =
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_bind_int(stmt, 2, static_cast<int>(value.index())) == SQLITE_OK;
    if (const int* i = std::get_if<int>(&value)) {
        ok = ok && sqlite3_bind_int(stmt, 3, *i) == SQLITE_OK;
    } else if (const float* f = std::get_if<float>(&value)) {
        ok = ok && sqlite3_bind_double(stmt, 3, *f) == SQLITE_OK;
    } else {
        const std::string& text = std::get<std::string>(value);
        ok = ok && sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) ==
                       SQLITE_OK;
    }
    return ok;
}

} // namespace

// Leaves the state open whatever the outcome; the result tells whether a file is behind it. The
// order matters: keep the journal, open, load, and switch to the log once the content has passed.
PlayerPrefs::OpenResult PlayerPrefs::Open(const std::filesystem::path& path, OpenMode mode) {
    TOVIK_ASSERT_MAIN_THREAD("PlayerPrefs::Open");
    // Unsaved changes to the previous file are dropped here, not written.
    Close();
    PrefsState& s = State();
    s.open = true;
    s.path = path;
    OpenResult result;
    // Despite its name this leaves `s.memoryOnly` false, so later changes stay pending and SaveNow
    // tries the file again.
    auto memoryOnly = [&](OpenStatus status, std::string reason) {
        CloseBad(s.db);
        s.values.clear();
        DropKeptJournal(path);
        result.status = status;
        result.reason = std::move(reason);
        return result;
    };
    std::error_code ec;
    // A bare file name has no folder to create. A failure here is not reported itself; the open
    // below then fails and gives the reason.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (std::filesystem::is_directory(path, ec)) {
        Debug::LogError("PlayerPrefs: cannot open " + path.string() +
                        " (a folder is in its place); settings are kept in memory only");
        return memoryOnly(OpenStatus::CannotRead, "a folder is in its place");
    }
    // Before the open, since loading can make SQLite play back or delete the journal.
    KeepJournal(path);
    std::string error;
    s.db = OpenDb(path, error);
    if (!s.db) {
        Debug::LogError("PlayerPrefs: cannot open " + path.string() + " (" + error +
                        "); settings are kept in memory only until it can be written");
        return memoryOnly(OpenStatus::CannotRead, error);
    }
    auto failure = Load(s.db.get(), s.values);
    // The checkpoint folds in what an earlier run left in the log, so the log does not carry over
    // from start to start.
    if (!failure) {
        DropKeptJournal(path);
        UseLog(s.db.get());
        CheckpointDb(s.db.get());
        return result;
    }
    if (!failure->unreadable) {
        // A file that is fine but cannot be read now stays where it is.
        Debug::LogError("PlayerPrefs: cannot read " + path.string() + " (" + failure->reason +
                        "); settings are kept in memory only until it can be written");
        return memoryOnly(OpenStatus::CannotRead, failure->reason);
    }
    // Closed before any rename, and cleared because Load may have stopped after some rows.
    CloseBad(s.db);
    s.values.clear();
    if (mode == OpenMode::Inspect) {
        RestoreKeptJournal(path);
        Debug::LogError("PlayerPrefs: " + path.string() + " is not a readable settings file (" +
                        failure->reason + "); left in place");
        result.status = OpenStatus::Unreadable;
        result.reason = failure->reason;
        return result;
    }
    result.aside = MoveAside(path, error);
    // With no database open, a later save runs Load on the file again and fails while it is still
    // unreadable, so it is not overwritten.
    if (result.aside.empty()) {
        Debug::LogError("PlayerPrefs: " + path.string() + " is unreadable (" + failure->reason +
                        ") and could not be moved aside (" + error +
                        "); it is left in place and the settings start empty");
        result.status = OpenStatus::Unreadable;
        result.reason = failure->reason;
        return result;
    }
    Debug::LogError("PlayerPrefs: " + path.string() + " is not a readable settings file (" + failure->reason +
                    "); moved to " + result.aside.string() + ", the settings start empty");
    result.status = OpenStatus::MovedAside;
    result.reason = failure->reason;
    // The old file has been renamed, so this creates a new one and Load adds its table. If that
    // fails, the status still says MovedAside and later saves try again.
    s.db = OpenDb(path, error);
    if (!s.db || Load(s.db.get(), s.values)) {
        Debug::LogError("PlayerPrefs: cannot start a new settings file at " + path.string() +
                        "; settings are kept in memory only");
        s.db.reset();
        s.values.clear();
    } else {
        UseLog(s.db.get());
    }
    return result;
}

// Concerns changes already committed to the log; pending ones need a save. Does nothing without an
// open file.
void PlayerPrefs::Checkpoint() {
    if (State().db) {
        CheckpointDb(State().db.get());
    }
}

// Does not save: call Save first to keep pending changes. The checkpoint needs the handle, so it
// comes before the reset.
void PlayerPrefs::Close() {
    PrefsState& s = State();
    Checkpoint();
    s.db.reset();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.memoryOnly = false;
    s.open = false;
    s.path.clear();
}

// Does not open anything, unlike the other queries, and is also true when no file is behind the
// settings.
bool PlayerPrefs::IsOpen() {
    return State().open;
}

// Empty after OpenInMemory.
std::filesystem::path PlayerPrefs::Path() {
    EnsureOpen();
    return State().path;
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

// The argument's type picks the variant's alternative, and with it the kind stored in the file.
void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

// True for a value of whatever kind, so a typed getter can still answer its default for a key that
// exists.
bool PlayerPrefs::HasKey(std::string_view key) {
    EnsureOpen();
    return State().values.find(key) != State().values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    EnsureOpen();
    PrefsState& s = State();
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        s.values.erase(it);
        // Marked without a value, which SaveNow turns into a DELETE. A key that was not there
        // needs no write.
        s.dirty.emplace(key);
    }
}

void PlayerPrefs::DeleteAll() {
    EnsureOpen();
    PrefsState& s = State();
    s.values.clear();
    // Earlier marks are moot once the table is emptied. After DeleteAll and SetInt("a", 1), a save
    // deletes the rows and then inserts "a".
    s.dirty.clear();
    s.clearAll = true;
}

void PlayerPrefs::OpenInMemory() {
    TOVIK_ASSERT_MAIN_THREAD("PlayerPrefs::OpenInMemory");
    Close();
    State().open = true;
    // Set after Close, which turns it off. With `open` true, EnsureOpen does not fall back to the
    // default file.
    State().memoryOnly = true;
}

// SaveNow runs before Replay::Int is entered, because its result is the argument.
bool PlayerPrefs::Save() {
    // Whether the disk took it is an outside input: a replay answers as the recording's disk did.
    return Replay::Int(ReplayChannel::StoreSave, SaveNow() ? 1 : 0) != 0;
}

// Writes the pending changes in one transaction, so the file gets all of them or none. On failure
// `dirty` and `clearAll` stay as they were and the next save tries again; with nothing pending it
// answers true without touching the file.
bool PlayerPrefs::SaveNow() {
    TOVIK_ASSERT_MAIN_THREAD("PlayerPrefs::Save");
    EnsureOpen();
    PrefsState& s = State();
    if (s.memoryOnly) {
        s.dirty.clear();
        s.clearAll = false;
        return true;
    }
    if (s.dirty.empty() && !s.clearAll) {
        return true;
    }
    if (!s.db) {
        std::string error;
        s.db = OpenDb(s.path, error);
        // A separate map, so a load that fails does not disturb the values in memory.
        std::map<std::string, Value, std::less<>> stored;
        if (!s.db || Load(s.db.get(), stored)) {
            CloseBad(s.db);
            Debug::LogError("PlayerPrefs: cannot save to " + s.path.string() + ": the file cannot be opened");
            return false;
        }
        UseLog(s.db.get());
        // The file could not be read at open: what it holds and this run has not changed comes
        // back into memory, so reads after this save see the stored values, not defaults.
        if (!s.clearAll) {
            for (auto& [key, value] : stored) {
                // A marked key was set or deleted in this run, and that wins over the file. With
                // a=1 and b=2 stored and a set to 5 before this save, memory ends with a=5 and
                // b=2.
                if (!s.dirty.contains(key)) {
                    s.values.insert_or_assign(key, std::move(value));
                }
            }
        }
    }
    sqlite3* db = s.db.get();
    // The message is built before the ROLLBACK, which would replace SQLite's error text.
    auto fail = [&](const char* step) {
        Debug::LogError("PlayerPrefs: cannot save to " + s.path.string() + " (" + step + ": " + DbError(db) +
                        "); the changes stay pending");
        Exec(db, "ROLLBACK");
        return false;
    };
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // halfway through the changes.
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        return fail("begin");
    }
    if (s.clearAll && !Exec(db, "DELETE FROM prefs")) {
        return fail("delete all");
    }
    Stmt upsert = Prepare(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)");
    Stmt erase = Prepare(db, "DELETE FROM prefs WHERE key = ?");
    if (!upsert || !erase) {
        return fail("prepare");
    }
    for (const std::string& key : s.dirty) {
        auto it = s.values.find(key);
        sqlite3_stmt* stmt = upsert.get();
        bool bound = false;
        // A key still in memory is inserted or replaces its row; a marked key without a value was
        // deleted.
        if (it != s.values.end()) {
            bound = Bind(stmt, key, it->second);
        } else {
            stmt = erase.get();
            bound = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) ==
                    SQLITE_OK;
        }
        if (!bound || sqlite3_step(stmt) != SQLITE_DONE) {
            return fail("write");
        }
        // A stepped statement must be reset before it is bound again. Clearing the bindings also
        // drops the pointers into this key and value.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (!Exec(db, "COMMIT")) {
        return fail("commit");
    }
    // Forgotten only after the commit has succeeded; clearing earlier would lose changes when it
    // fails.
    s.dirty.clear();
    s.clearAll = false;
    return true;
}

// Copies in the map's sorted order, including keys not saved yet.
std::vector<std::string> PlayerPrefs::Keys() {
    EnsureOpen();
    std::vector<std::string> keys;
    keys.reserve(State().values.size());
    for (const auto& [key, value] : State().values) {
        keys.push_back(key);
    }
    return keys;
}

std::optional<PlayerPrefs::Kind> PlayerPrefs::KindOf(std::string_view key) {
    EnsureOpen();
    auto it = State().values.find(key);
    if (it == State().values.end()) {
        return std::nullopt;
    }
    // Relies on the same match between the order of Value's types and Kind as Bind does.
    return static_cast<Kind>(it->second.index());
}

std::string_view PlayerPrefs::KindName(Kind kind) {
    switch (kind) {
    case Kind::Int:
        return "int";
    case Kind::Float:
        return "float";
    case Kind::String:
        return "string";
    }
    // Reached only for a number outside the enum, such as one made by a cast.
    return "string";
}

} // namespace Engine
