#pragma once
// Recording and replaying a run. Everything a run takes from outside passes through one of the
// calls of `Replay`: in a plain run it hands the live value back untouched; while a recording
// runs it writes the value down under the current frame; while a replay runs it hands back the
// value the recording holds for that frame and channel instead. A replay that asks for more
// than the recording holds, or whose world state hashes differently at the end of a frame, has
// diverged: the session says where, and the host stops it there.
//
// Main thread only: a value read on another thread is live, never recorded (hand it to the main
// thread through the dispatcher and read it there).
#include "engine/input/InputEvents.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {


// What an outside input is; a replay hands a channel back only the values recorded under it.
enum class ReplayChannel : uint8_t {
    Clock = 1,     // the monotonic clock's readings (real or manual)
    WallClock,     // calendar time readings, nanoseconds since the epoch
    UtcOffset,     // local time offset readings, seconds
    Events,        // a frame's input events, as the platform (or a script) delivered them
    Web,           // a web reply: the request's sending order, status and body
    VideoShown,    // which decoded picture the video showed
    StoreSave,     // whether a save of the stored settings reached the disk
    AdOutcome,     // an ad source's outcome
    AdvertisingId, // the advertising identifier's answer
    Consent,       // the player's consent answer
    AudioClock,    // the audio device's clock readings
    ServiceAnswer, // a service stand-in's answer (init outcomes and the like)
    Deliveries,    // how many queued main-thread actions a frame's drain ran
};

// A web reply as the run received it.
struct ReplayWebReply {
    uint64_t sequence = 0; // the request's sending order
    long responseCode = 0;
    bool isNetworkError = false;
    bool isHttpError = false;
    std::string text;
    std::string error;
};

class Replay {
public:
    enum class Mode { Off, Record, Play };

    static Mode CurrentMode();
    static bool IsRecording() { return CurrentMode() == Mode::Record; }
    static bool IsPlaying() { return CurrentMode() == Mode::Play; }

    // One outside input each.
    static double Real(ReplayChannel channel, double live);
    static int64_t Int(ReplayChannel channel, int64_t live);
    static std::string Text(ReplayChannel channel, std::string live);
    // A count that is mostly 0: only the others are written; a replay reads 0 where none is.
    static int64_t Count(ReplayChannel channel, int64_t live);
    // The same for a count taken at several points of a frame, the `at`-th of them.
    static int64_t CountAt(ReplayChannel channel, int64_t at, int64_t live);
    // The frame's input events: recorded as they are, or replaced by the recorded ones.
    static void Events(InputEventQueue& events);
    // A delivered web reply.
    static void RecordWebReply(const ReplayWebReply& reply);
    // Playing: the next reply recorded for this frame, if any.
    static std::optional<ReplayWebReply> NextWebReply();

    // Fields of the per-frame state hash beyond the core's own (the video's frame, the game's
    // level counter).
    // Returns an id for RemoveStateField.
    static int AddStateField(std::string name, std::function<int64_t()> read);
    static void RemoveStateField(int id);

    // Closes the recording in progress now, with the stored settings as they are, and returns
    // its file; empty when nothing is being recorded.
    static std::filesystem::path SaveRecording();
};

// The file's format version; a file of another version is refused. 2: the state fields are
// kept as sums of per-object terms (a file of 1 would diverge at its first frame, not be refused).
inline constexpr int REPLAY_FORMAT_VERSION = 2;

// One run's recorder or player; current from its creation to its destruction (one at a time).
class ReplaySession {
public:
    using Facts = std::vector<std::pair<std::string, std::string>>;
    struct StoredValue {
        std::string key;
        int kind = 0; // PlayerPrefs::Kind
        std::string value; // an int or float as its exact text, a string as it is
        bool operator==(const StoredValue&) const = default;
    };
    using Store = std::vector<StoredValue>;

    // Throws std::runtime_error naming the file and why (cannot write, not a replay, another version).
    static std::unique_ptr<ReplaySession> Record(const std::filesystem::path& file);
    static std::unique_ptr<ReplaySession> Play(const std::filesystem::path& file);
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // The session of this run, if any.
    static ReplaySession* Current();

    Replay::Mode Mode() const;
    const std::filesystem::path& File() const;

    // The identities (hashes) of what the run was made from: build settings, scene, services
    // configuration, clip. Recording: noted. Playing: "" when the recording's matches, else a
    // message naming what differs.
    std::string Identity(const std::string& name, const std::string& hash);
    // The same for what is opened while the scene loads (a clip): a mismatch is kept as the
    // session's refusal, for the host to act on once the load is over.
    static void NoteIdentity(const std::string& name, const std::string& hash);
    const std::string& Refusal() const;
    // The launch facts (scene, seed, clock, non-secret settings). Recording: noted.
    void SetFacts(Facts facts);
    const Facts& GetFacts() const;
    // The stored settings at start. Recording: noted. Playing: what the recording started from.
    void SetStartStore(Store store);
    const Store& StartStore() const;

    // Around each frame of the host loop.
    void BeginFrame();
    void EndFrame();
    // Playing: the frames the recording holds; its last frame is where the replay ends.
    int64_t RecordedFrames() const;
    int64_t Frame() const;
    // Playing: "" while the replay follows the recording; else what differs and where.
    const std::string& Divergence() const;

    // The end of the run, with the stored settings as they are. Recording: the file is closed.
    // Playing: "" when they match the recording's end state, else the first keys that differ.
    std::string Finish(const Store& endStore);
    bool Finished() const;

    // The stored settings as they are now; the enciphered store's values stay as stored.
    static Store StoredNow();
    // The stored settings become `store`, in memory only: nothing is read from or saved to disk.
    static void LoadStore(const Store& store);
    // Hex of a 64-bit hash of a file's bytes; "missing" when it cannot be read.
    static std::string HashFile(const std::filesystem::path& file);
    static std::string HashText(std::string_view text);
    // Keys whose values are never written to a replay (keys, salts, pass phrases, tokens, codes).
    static bool IsSecretSetting(std::string_view key);

    struct Impl;

private:
    explicit ReplaySession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Engine
