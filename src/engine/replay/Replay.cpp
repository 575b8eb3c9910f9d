/*
 * Records what a run reads from outside (clocks, input, web replies and the like) and feeds it
 * back to a later run, checking frame by frame that the state comes out the same. The static
 * Replay calls find the active session: recording, they note the live value and hand it back;
 * playing, they return the recorded one. EndFrame sums up the world and writes the sum with the
 * frame's entries, or compares it with the recorded one. The stream holds a header, frame 0 for
 * the load, the numbered frames, a trailer and the stored values at the end.
 */
#include "engine/replay/Replay.h"

#include "engine/core/Context.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectWatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/store/PlayerPrefs.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Engine {
namespace {

// The file opens with this line; the rest is one deflate stream of records.
constexpr std::string_view MAGIC = "tovik-replay ";
// A summary of every field, not changes only, at this spacing: a reader can start there.
constexpr int64_t SUMMARY_EVERY = 60;
// Sizes the play cursors and the name table. A channel numbered 16 or above would index past
// `cursor`, so a new one needs room here and a name in ChannelName.
constexpr size_t CHANNEL_COUNT = 16;
// Bytes gathered before a batch goes to the writer thread, unless a flush sends it earlier.
constexpr size_t COMPRESS_BATCH = 16 * 1024;
// Emptied batch strings kept for reuse; beyond these the thread lets them go.
constexpr size_t SPARE_BATCHES = 4;
// Batches are queued without waking the thread, so this bounds how long an idle writer leaves one
// lying.
constexpr std::chrono::milliseconds WRITER_LOOKS_EVERY{20};

// The byte each record starts with. Load refuses a kind it does not know, so these letters are
// part of the file format.
enum RecordKind : uint8_t { HEADER = 'H', FRAME = 'F', TRAILER = 'T', END = 'E' };

// ---- bytes -----------------------------------------------------------------------------------

// Into `buf` (10 bytes at most); returns the length. Built apart and appended at once: a frame
// writes dozens, and a byte at a time costs a check each.
size_t EncodeVarint(char* buf, uint64_t v) {
    // Seven bits a byte, lowest first, with the top bit set on each byte but the last: 300 becomes
    // 0xAC 0x02, and anything below 128 is one byte.
    size_t n = 0;
    while (v >= 0x80) {
        buf[n++] = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
    return n;
}
void PutVarint(std::string& out, uint64_t v) {
    char buf[10];
    out.append(buf, EncodeVarint(buf, v));
}
// Moves the sign to the lowest bit, so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Shifting a negative number right by 63 gives all ones, which flips the
// doubled bits.
uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The lowest bit negated is all zeros or all ones: 3 gives 1 ^ -1, which is -2.
int64_t UnZigZag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}
// The length goes first, so the text may hold any bytes, zeros and line ends included.
void PutText(std::string& out, std::string_view text) {
    PutVarint(out, text.size());
    out.append(text);
}
// Four bytes, lowest first on any machine. Used for the bits of floats, which a varint would make
// longer: 1.0f is 0x3F800000, 30 bits, hence five bytes.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(v >> (8 * i)));
    }
}

// A cursor over bytes it does not own, so the string behind `data` must outlive it. A read past
// the end throws std::runtime_error; Play adds the file's name to the message, and the readers of
// events and web replies turn it into a divergence.
struct Reader {
    std::string_view data;
    size_t at = 0;

    bool AtEnd() const { return at >= data.size(); }
    [[noreturn]] static void Truncated() { throw std::runtime_error("the file is cut short or damaged"); }
    uint8_t Byte() {
        if (at >= data.size()) {
            Truncated();
        }
        return static_cast<uint8_t>(data[at++]);
    }
    uint64_t Varint() {
        uint64_t v = 0;
        // Shifts run from 0 to 63, ten bytes at most; a tenth byte that still promises another
        // counts as damage.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte();
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                return v;
            }
        }
        Truncated();
    }
    std::string_view Bytes(size_t n) {
        // Compared with what is left, not as at + n, which a huge length from a damaged file could
        // wrap round to a small number.
        if (n > data.size() - at) {
            Truncated();
        }
        std::string_view out = data.substr(at, n);
        at += n;
        return out;
    }
    std::string Text() { return std::string(Bytes(Varint())); }
    // Eight fixed bytes, lowest first, as WriteFrame lays out the frame's hash.
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= static_cast<uint64_t>(Byte()) << (8 * i);
        }
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return v;
    }
};

// Joins the bit patterns, not the values, with `a` in the upper half: 0.0f and -0.0f count as
// different, and a NaN matches a NaN of the same bits.
uint64_t Pair(float a, float b) {
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b);
}

// A word at a time, multiply and fold: the state is hashed every frame, so it must cost little;
// stable across builds and machines (no library hash, no addresses).
struct Hasher {
    // The start value and the multiplier shape each hash kept in a recording; changing either
    // makes existing files diverge at their first frame.
    uint64_t h = 0x243f6a8885a308d3ull;
    void U64(uint64_t v) {
        h = (h ^ v) * 0x9e3779b97f4a7c15ull;
        // A multiplication carries upwards only, so the high bits are folded down here for the low
        // ones to depend on them too.
        h ^= h >> 31;
    }
    // Whole words of 8 bytes first, then one last word for the leftovers, written even when there
    // are none. Two calls therefore hash differently from one over the joined bytes: 16 bytes at
    // once make two words and a tail, twice 8 make word, tail, word, tail.
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (; n >= 8; b += 8, n -= 8) {
            uint64_t word;
            std::memcpy(&word, b, 8);
            U64(word);
        }
        // Starting from the leftover count keeps runs of zero bytes apart: one zero byte gives
        // 0x100, two give 0x20000. Seven bytes and their count just fill the word.
        uint64_t tail = n;
        for (size_t i = 0; i < n; ++i) {
            tail = (tail << 8) | b[i];
        }
        U64(tail);
    }
    void F32Pair(float a, float b) { U64(Pair(a, b)); }
    void Text(std::string_view s) { Bytes(s.data(), s.size()); }
};

// Filled from the right into 16 digits, so leading zeros stay: 255 gives 00000000000000ff.
std::string Hex(uint64_t v) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i) {
        out[static_cast<size_t>(i)] = DIGITS[v & 0xf];
        v >>= 4;
    }
    return out;
}

// Indexed by the channel's number for the divergence messages, so the places here must follow the
// values of ReplayChannel.
std::string_view ChannelName(size_t channel) {
    static constexpr std::array<std::string_view, CHANNEL_COUNT> NAMES = {
        "?",          "clock readings", "wall-clock readings", "local offset readings",
        "input events", "web replies", "video pictures", "settings saves",
        "ad outcomes", "advertising id answers", "consent answers", "audio clock readings",
        "service answers", "main-thread deliveries", "?", "?"};
    return channel < NAMES.size() ? NAMES[channel] : "?";
}

// ---- the state summary ------------------------------------------------------------------------

struct StateField {
    // Handed out by AddStateField and looked for by RemoveStateField, since two fields may share a
    // name.
    int id;
    std::string name;
    std::function<int64_t()> read;
};
// Made on first use, so that a field added while other statics are still being set up finds the
// vector ready. Its order is the order of the extra values in the summary, after the engine's own.
std::vector<StateField>& ExtraFields() {
    static std::vector<StateField> fields;
    return fields;
}
// Counts up and is not wound back, so the id of a removed field does not match a later one.
int s_NextFieldId = 1;
// Moves whenever the set of fields does: the next frame then writes their names.
uint64_t s_FieldsVersion = 0;


// In the order in which SummariseWorld fills fields[0] to fields[4]. FieldText goes by these names
// to tell hashes from counts, so a renamed field must be changed there too.
constexpr std::array<std::string_view, 5> ENGINE_FIELDS = {"objects", "active flags", "transforms", "routines",
                                                           "pointer"};

// A strong finaliser: a term's bits all depend on all of its input's.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// The world's objects (by parent and name), own active flags and local places, each a sum of one
// term per object kept up to date as the world reports changes: a frame's hash then costs what
// changed, not what exists. Sums commute, so the same objects in the same states give the same
// digest whatever order the changes came in; the tree's order is walked on summary frames, and
// only when the world's tree version says its shape has changed since the last walk.
// Objects go by their instance numbers counted from the session's start, so that a replay in a
// process that made other objects first (a test, a second run) still matches.
class WorldDigest final : public ObjectWatcher {
public:
    // Unsigned sums, which wrap round: taking a term away cancels it exactly, provided it is
    // computed from the same state as when it was added.
    uint64_t objects = 0, active = 0, places = 0;

    WorldDigest() : m_Base(Object::NextInstanceID()) {}
    WorldDigest(const WorldDigest&) = delete;
    WorldDigest& operator=(const WorldDigest&) = delete;
    ~WorldDigest() override { Leave(); }

    // Follows the current world; one not followed yet (a new host's) is counted whole first.
    void Follow() {
        // The world is asked as well, since a new one may sit at the address of the old, where the
        // pointer alone would match.
        World& world = World::Get();
        if (m_World == &world && world.IsWatchedBy(*this)) {
            return;
        }
        Leave();
        objects = active = places = 0;
        // The new world's tree version may happen to equal the old one's, so the kept hash must
        // not be reused.
        m_TreeWalked = false;
        // The sums start from the objects that stand now; once the watcher is added, only the
        // world's reports move them.
        world.VisitObjects(true, [this](const GameObject& go) {
            Added(go);
            return true;
        });
        world.AddWatcher(*this);
        m_World = &world;
    }

    // Only a world that is still the current one is reached: the one followed may be gone.
    void Leave() {
        if (m_World && m_World == &World::Get() && m_World->IsWatchedBy(*this)) {
            m_World->RemoveWatcher(*this);
        }
        m_World = nullptr;
    }

    void Added(const GameObject& go) override {
        objects += ObjectTerm(go);
        active += ActiveTerm(go);
        places += PlaceTerm(go);
    }
    // The object must still be as it was last counted. A term computed after a change would not
    // cancel the one added and would leave a remainder in the sum for good.
    void Removed(const GameObject& go) override {
        objects -= ObjectTerm(go);
        active -= ActiveTerm(go);
        places -= PlaceTerm(go);
    }
    // Called before the change to take the old term out; Changed is called after it to put the new
    // one in. The two must come as a pair: moving an object from x 1 to x 2 subtracts the term for
    // 1 and adds the one for 2, and no other object is touched.
    void Changing(const GameObject& go, ObjectChange what) override { Term(what) -= TermOf(go, what); }
    void Changed(const GameObject& go, ObjectChange what) override { Term(what) += TermOf(go, what); }

    // The hash of the ids in the tree's order, kept while the tree's shape stays as it was.
    uint64_t TreeOrder() {
        // Needs a followed world, as the pointer is not checked; SummariseWorld calls Follow
        // first.
        const World& world = *m_World;
        if (m_TreeWalked && m_TreeVersion == world.TreeVersion()) {
            return m_TreeHash;
        }
        Hasher tree;
        for (const auto& scene : world.Scenes()) {
            for (const auto& root : scene->RootObjects()) {
                Walk(tree, *root);
            }
        }
        if (const Scene* persistent = world.PersistentScene()) {
            for (const auto& root : persistent->RootObjects()) {
                Walk(tree, *root);
            }
        }
        m_TreeHash = tree.h;
        m_TreeVersion = world.TreeVersion();
        m_TreeWalked = true;
        return m_TreeHash;
    }

private:
    // Ids in the tree's order, children after their parent.
    void Walk(Hasher& h, const GameObject& go) const {
        if (go.IsDestroyed()) {
            return;
        }
        // The child count tells shapes apart that list the same ids: 1 with children 2 and 3 gives
        // counts 2, 0, 0, while 1 over 2 over 3 gives 1, 1, 0.
        h.U64(Id(go) << 16 ^ go.ChildCount());
        for (const auto& child : go.Children()) {
            Walk(h, *child);
        }
    }

    uint64_t& Term(ObjectChange what) {
        return what == ObjectChange::Place ? places : what == ObjectChange::Active ? active : objects;
    }
    // A parent or a name: the object's own term.
    uint64_t TermOf(const GameObject& go, ObjectChange what) const {
        return what == ObjectChange::Place ? PlaceTerm(go) : what == ObjectChange::Active ? ActiveTerm(go) : ObjectTerm(go);
    }
    // Its parent and its name.
    uint64_t ObjectTerm(const GameObject& go) const {
        const GameObject* parent = go.GetParent();
        Hasher name;
        name.Text(go.GetName());
        // One is added to the parent's id, so that a parent with id 0 differs from no parent at
        // all.
        return Mix(Id(go) * 0x9e3779b97f4a7c15ull ^ (parent ? Id(*parent) + 1 : 0) ^ name.h * 0xc2b2ae3d27d4eb4full);
    }
    uint64_t ActiveTerm(const GameObject& go) const {
        // The flag takes the lowest bit beside the id: object 3 gives 7 when on and 6 when off,
        // before the mixing. As it is the object's own flag, switching a parent changes one term
        // and not those of its children.
        return Mix((Id(go) << 1 | (go.activeSelf() ? 1 : 0)) ^ 0x243f6a8885a308d3ull);
    }
    // The place's words mixed side by side: one finaliser long.
    uint64_t PlaceTerm(const GameObject& go) const {
        const Transform& t = go.transform();
        const Vector3& p = t.localPosition();
        const Vector3& s = t.localScale();
        // Each word has a multiplier of its own. With a plain XOR, a position of 1, 1 and a scale
        // of 1, 1 would have the same bits and wipe each other out.
        return Mix(Id(go) * 0xd6e8feb86659fd93ull ^ Pair(p.x, p.y) * 0x9e3779b97f4a7c15ull ^
                   Pair(p.z, t.localRotationZ()) * 0xc2b2ae3d27d4eb4full ^ Pair(s.x, s.y) * 0x165667b19e3779f9ull ^
                   static_cast<uint64_t>(std::bit_cast<uint32_t>(s.z)) * 0x27d4eb2f165667c5ull);
    }

    // Object 503 under a base of 500 is 3, and so is object 1203 under a base of 1200.
    uint64_t Id(const GameObject& go) const { return static_cast<uint64_t>(go.GetInstanceID() - m_Base); }

    int64_t m_Base;
    World* m_World = nullptr;
    bool m_TreeWalked = false;
    uint64_t m_TreeVersion = 0;
    uint64_t m_TreeHash = 0;
};

// Fills one value per name in FieldNames, in the same order. Runs at each frame's end in both
// modes, so that recording and replay sum up the same moment.
void SummariseWorld(std::vector<uint64_t>& fields, WorldDigest& digest, int64_t frame) {
    digest.Follow();
    fields.assign(ENGINE_FIELDS.size(), 0);
    World& world = World::Get();
    uint64_t objects = digest.objects;
    // The tree's order joins in on frames 0, 60, 120 and so on, by frame number alone. A full
    // summary written at frame 61 because a field was added does not hold it, and the replay comes
    // to the same value.
    if (frame % SUMMARY_EVERY == 0) {
        objects ^= digest.TreeOrder();
    }
    Hasher pointer;
    const Vector2 mouse = Input::MousePosition();
    pointer.F32Pair(mouse.x, mouse.y);
    pointer.U64(Input::GetMouseButton(0) ? 1 : 0);
    fields[0] = objects;
    fields[1] = digest.active;
    fields[2] = digest.places;
    fields[3] = world.RoutineCount();
    fields[4] = pointer.h;
    for (const StateField& f : ExtraFields()) {
        // A negative reading becomes a large unsigned number here; the cast in FieldText turns it
        // back.
        fields.push_back(static_cast<uint64_t>(f.read()));
    }
}

std::vector<std::string> FieldNames() {
    std::vector<std::string> names(ENGINE_FIELDS.begin(), ENGINE_FIELDS.end());
    for (const StateField& f : ExtraFields()) {
        names.push_back(f.name);
    }
    return names;
}

// Chained, so the place of a value counts: swapping two fields changes the hash.
uint64_t HashFields(const std::vector<uint64_t>& fields) {
    Hasher h;
    for (uint64_t v : fields) {
        h.U64(v);
    }
    return h.h;
}

// Hashes read as hex; counts, frame numbers and the level as numbers.
std::string FieldText(std::string_view name, uint64_t v) {
    const bool hash = name == "objects" || name == "active flags" || name == "transforms" || name == "pointer";
    return hash ? Hex(v) : std::to_string(static_cast<int64_t>(v));
}

// One recorded input: its channel and its bytes, left undecoded until the Replay call that takes
// it.
struct Entry {
    uint8_t channel;
    std::string payload;
};

// A frame as Load leaves it, with the deltas already undone, so `fields` holds full values. The
// trailer has entries only.
struct FrameRecord {
    std::vector<Entry> entries;
    uint64_t hash = 0;
    std::vector<uint64_t> fields;
    std::vector<std::string> names;
};

// The file's deflate stream, compressed and written on a thread of its own: compressing costs
// more than the rest of the recording together, and no frame need wait for it. Bytes gather
// into batches; the batches are compressed in order, each with the flush it was handed over
// with, so the file is as if each record had been compressed as it came.
class PackedWriter {
public:
    PackedWriter() = default;
    PackedWriter(const PackedWriter&) = delete;
    PackedWriter& operator=(const PackedWriter&) = delete;
    ~PackedWriter() { Close(); }

    // Writes `firstLine` as it is; the stream follows it. Throws std::runtime_error saying why.
    void Open(const std::filesystem::path& file, std::string_view firstLine) {
        m_Out.open(file, std::ios::binary | std::ios::trunc);
        if (!m_Out) {
            throw std::runtime_error("cannot be written");
        }
        m_Out << firstLine;
        if (deflateInit(&m_Z, Z_BEST_SPEED) != Z_OK) {
            throw std::runtime_error("no compressor");
        }
        m_ZOpen = true;
        // The room above the batch size lets the record that crosses it end without moving the
        // buffer, if it runs over by no more than 1024 bytes.
        m_Pending.reserve(COMPRESS_BATCH + 1024);
        m_Thread = std::thread([this] { Run(); });
    }

    void Put(std::string_view bytes, int flush) {
        m_Pending.append(bytes);
        Commit(flush);
    }
    // What is written here goes out at the next Commit (a record built in place, not copied).
    std::string& Buffer() { return m_Pending; }
    void Commit(int flush) {
        if (flush == Z_NO_FLUSH && m_Pending.size() < COMPRESS_BATCH) {
            return;
        }
        {
            std::lock_guard lock(m_Mutex);
            m_Queue.emplace_back(std::move(m_Pending), flush);
            // A batch the thread is done with comes back: the frames allocate nothing.
            m_Pending = std::string();
            if (!m_Spare.empty()) {
                m_Pending = std::move(m_Spare.back());
                m_Spare.pop_back();
            }
        }
        m_Pending.clear();
        m_Pending.reserve(COMPRESS_BATCH + 1024);
        // Waking the thread is a system call that costs a frame's worth of recording: it looks
        // in on its own, and is woken only for the end.
        if (flush == Z_FINISH) {
            m_Wake.notify_one();
        }
    }

    // Everything handed over is on disk when this returns; the file is closed.
    void Close() {
        // Joinable only between a successful Open and the first Close, so a second call, such as
        // the destructor's, does nothing.
        if (!m_Thread.joinable()) {
            return;
        }
        // The finish request queues behind all earlier batches, and the thread returns only after
        // it. The join has to come before deflateEnd and the closing of the file, as the thread
        // uses both until then.
        Put({}, Z_FINISH);
        m_Thread.join();
        deflateEnd(&m_Z);
        m_ZOpen = false;
        m_Out.close();
    }

private:
    // Takes the whole queue under the lock and compresses it outside, so a frame that commits
    // waits for a swap and not for zlib. m_Z and m_Out belong to this thread from its start until
    // Close has joined it.
    void Run() {
        std::string out(64 * 1024, '\0');
        std::vector<std::pair<std::string, int>> batches;
        for (;;) {
            {
                std::unique_lock lock(m_Mutex);
                // Last round's strings are handed back here, under the lock that is needed anyway,
                // for Commit to pick up.
                for (auto& done : batches) {
                    if (m_Spare.size() < SPARE_BATCHES) {
                        done.first.clear();
                        m_Spare.push_back(std::move(done.first));
                    }
                }
                batches.clear();
                // May run out with the queue still empty; the loop below then has nothing to do
                // and the thread waits again.
                m_Wake.wait_for(lock, WRITER_LOOKS_EVERY, [this] { return !m_Queue.empty(); });
                batches.swap(m_Queue);
            }
            for (auto& [bytes, flush] : batches) {
                m_Z.next_in = reinterpret_cast<Bytef*>(bytes.data());
                m_Z.avail_in = static_cast<uInt>(bytes.size());
                // A completely filled output buffer means zlib may hold more, so the call is
                // repeated until it leaves room: 150 KiB of output go out as 64, 64 and 22.
                do {
                    m_Z.next_out = reinterpret_cast<Bytef*>(out.data());
                    m_Z.avail_out = static_cast<uInt>(out.size());
                    deflate(&m_Z, flush);
                    m_Out.write(out.data(), static_cast<std::streamsize>(out.size() - m_Z.avail_out));
                } while (m_Z.avail_out == 0 || (flush == Z_FINISH && m_Z.avail_in > 0));
                if (flush == Z_FINISH) {
                    return;
                }
                // Pushes the bytes out of the stream's own buffer too, so that they reach the file
                // even if the run is cut off later.
                if (flush == Z_SYNC_FLUSH) {
                    m_Out.flush();
                }
            }
        }
    }

    std::ofstream m_Out;
    z_stream m_Z{};
    bool m_ZOpen = false;
    std::string m_Pending;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::vector<std::pair<std::string, int>> m_Queue;
    std::vector<std::string> m_Spare;
    std::thread m_Thread;
};

} // namespace

// ---- the session -----------------------------------------------------------------------------

struct ReplaySession::Impl {
    Replay::Mode mode = Replay::Mode::Off;
    std::filesystem::path file;
    Facts facts;
    Store startStore;
    std::vector<std::pair<std::string, std::string>> identity;
    int64_t frame = 0; // 0: before the first frame (the scene's load)
    bool finished = false;
    // While recording, WriteFrame swaps this with lastFields at the frame's end; SummariseWorld
    // fills it anew.
    std::vector<uint64_t> fields; // this frame's summary
    WorldDigest digest;
    // The bits of the last clock reading, kept across frames in both modes. It starts at 0, so the
    // first reading is stored whole.
    uint64_t lastClockBits = 0;

    // Recording.
    PackedWriter out;
    bool headerWritten = false;
    std::string record; // the record being built
    // This frame's entries: written in place, most of them a few bytes each, several a frame;
    // grown only when a frame holds more than any before it.
    static constexpr size_t HEAD_ROOM = 11;
    std::string entries = std::string(1024, '\0');
    // Stays at HEAD_ROOM or above: the 11 bytes in front are for the record's kind, one byte, and
    // its entry count, up to ten, which is known only when the frame closes.
    size_t entriesUsed = HEAD_ROOM;
    uint64_t entryCount = 0;
    std::vector<uint64_t> lastFields;
    // Matches no version counted up from 0, so the first frame writes the names.
    uint64_t lastFieldsVersion = ~0ull;
    std::vector<std::string> fieldNames; // as of lastFieldsVersion

    // Playing.
    std::vector<FrameRecord> frames; // [0] is the load; [n] frame n
    FrameRecord trailer;
    Store endStore;
    bool hasEnd = false;
    // For each channel, the place in the frame's entries where its next search starts. Channels
    // advance apart from each other, so only the order within one channel has to match the
    // recording.
    std::array<size_t, CHANNEL_COUNT> cursor{};
    // The first difference found, as a sentence with its frame number; empty while the replay
    // matches.
    std::string divergence;
    std::string refusal;

    // -- recording --
    void WriteHeader() {
        // Left until the first record is written, so that identity, facts and start store can
        // still be set after Record. What is set later does not reach the file.
        if (headerWritten) {
            return;
        }
        headerWritten = true;
        record.clear();
        record.push_back(HEADER);
        PutVarint(record, identity.size());
        for (const auto& [name, hash] : identity) {
            PutText(record, name);
            PutText(record, hash);
        }
        PutVarint(record, facts.size());
        for (const auto& [key, value] : facts) {
            PutText(record, key);
            PutText(record, value);
        }
        PutStore(record, startStore);
        out.Put(record, Z_NO_FLUSH);
    }

    // A count, then key, kind and value for each; ReadStore reads them in this order. The kind is
    // cut to one byte.
    static void PutStore(std::string& out, const Store& store) {
        PutVarint(out, store.size());
        for (const StoredValue& v : store) {
            PutText(out, v.key);
            out.push_back(static_cast<char>(v.kind));
            PutText(out, v.value);
        }
    }

    // Appends channel, length and payload to the frame's entries. Nothing goes to the file before
    // WriteFrame gathers them into a record.
    void Put(ReplayChannel channel, std::string_view payload) {
        char head[11];
        head[0] = static_cast<char>(channel);
        const size_t n = 1 + EncodeVarint(head + 1, payload.size());
        char* at = Room(n + payload.size());
        std::memcpy(at, head, n);
        std::memcpy(at + n, payload.data(), payload.size());
        entriesUsed += n + payload.size();
        ++entryCount;
    }
    // The same for a payload of one varint, the most common, without a payload string.
    void PutVarintEntry(ReplayChannel channel, uint64_t v) {
        // Channel, length and up to ten bytes of number make 12. The length is at most 10, so one
        // byte holds it and still reads back as a varint: 300 goes out as the channel, 2, 0xAC,
        // 0x02.
        char* buf = Room(12);
        buf[0] = static_cast<char>(channel);
        const size_t n = EncodeVarint(buf + 2, v);
        buf[1] = static_cast<char>(n);
        entriesUsed += n + 2;
        ++entryCount;
    }
    // Returns where the next `n` bytes go, but does not count them as used: the caller adds what
    // it wrote to entriesUsed. The pointer holds only until the next call, which may move the
    // buffer.
    char* Room(size_t n) {
        if (entriesUsed + n > entries.size()) {
            entries.resize(std::max(entries.size() * 2, entriesUsed + n));
        }
        return entries.data() + entriesUsed;
    }

    // Builds one record: kind, entry count, entries, and for a frame also the hash, the summary
    // flag, the field count and the fields. A summary gives each field's name and full value,
    // other frames only the change. The trailer ends after its entries.
    void WriteFrame(RecordKind kind) {
        WriteHeader();
        std::string& record = out.Buffer();
        bool summary = false;
        if (kind == FRAME) {
            // Deltas need a predecessor with the same fields. Frame 0 has none, and after
            // AddStateField or RemoveStateField the places mean something else, so both force a
            // full summary between the regular ones.
            summary = frame % SUMMARY_EVERY == 0 || s_FieldsVersion != lastFieldsVersion ||
                      lastFields.size() != fields.size();
            // The hash, the flag and the fields follow the entries in the same buffer, so that the
            // frame goes out in one piece: most frames, each field's XOR with the last is a zero byte.
            char* tail = Room(8 + 1 + 10 + 10 * fields.size());
            const uint64_t hash = HashFields(fields);
            for (int i = 0; i < 8; ++i) {
                tail[i] = static_cast<char>(hash >> (8 * i));
            }
            tail[8] = summary ? 1 : 0;
            size_t n = 9 + EncodeVarint(tail + 9, fields.size());
            if (!summary) {
                for (size_t i = 0; i < fields.size(); ++i) {
                    // A count going from 20 to 21 gives 1, a single byte. A changed hash gives a
                    // number of full size, up to ten bytes.
                    n += EncodeVarint(tail + n, fields[i] ^ lastFields[i]);
                }
            }
            entriesUsed += n;
        }
        // The record's kind and entry count go in the room left before the entries.
        char head[HEAD_ROOM];
        head[0] = static_cast<char>(kind);
        const size_t h = 1 + EncodeVarint(head + 1, entryCount);
        // The head is set flush against the entries: with 5 entries it takes 2 bytes, at 9 and 10,
        // and the record is copied from 9 on without a gap.
        char* first = entries.data() + HEAD_ROOM - h;
        std::memcpy(first, head, h);
        record.append(first, entriesUsed - (HEAD_ROOM - h));
        entriesUsed = HEAD_ROOM;
        entryCount = 0;
        if (summary) {
            // The names are gathered again only when the set has changed, but go out with each
            // summary, as Load takes them from there.
            if (lastFieldsVersion != s_FieldsVersion || fieldNames.size() != fields.size()) {
                fieldNames = FieldNames();
                lastFieldsVersion = s_FieldsVersion;
            }
            for (size_t i = 0; i < fields.size(); ++i) {
                PutText(record, fieldNames[i]);
                PutVarint(record, fields[i]);
            }
        }
        if (kind == FRAME) {
            // The next frame builds its fields afresh.
            lastFields.swap(fields);
        }
        // Frames 0, 600, 1200 and so on force the stream out, so that all records up to there can
        // be unpacked from a file that was never finished. Flushing more often would cost
        // compression.
        out.Commit(frame % 600 == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    }

    // The trailer takes the inputs read since the last frame, then come the stored values, and
    // Close waits for the writer. Once `finished` is set, Active no longer returns this session,
    // so later readings are live and unrecorded.
    void FinishRecording(const Store& endStore) {
        WriteFrame(TRAILER);
        record.clear();
        record.push_back(END);
        PutStore(record, endStore);
        out.Put(record, Z_NO_FLUSH);
        out.Close();
        finished = true;
        digest.Leave();
    }

    // -- playing --
    void Load(std::string_view data) {
        // Reads the records strictly in order, since a frame's deltas build on the full fields of
        // the one before.
        Reader r{data};
        FrameRecord* previous = nullptr;
        while (!r.AtEnd()) {
            const uint8_t kind = r.Byte();
            if (kind == HEADER) {
                for (uint64_t n = r.Varint(); n > 0; --n) {
                    // Read in a statement of its own: two reads among the arguments of one call
                    // could run in either order and swap name and hash.
                    std::string name = r.Text();
                    identity.emplace_back(std::move(name), r.Text());
                }
                for (uint64_t n = r.Varint(); n > 0; --n) {
                    std::string key = r.Text();
                    facts.emplace_back(std::move(key), r.Text());
                }
                startStore = ReadStore(r);
            } else if (kind == FRAME || kind == TRAILER) {
                FrameRecord rec;
                for (uint64_t n = r.Varint(); n > 0; --n) {
                    const uint8_t channel = r.Byte();
                    rec.entries.push_back({channel, r.Text()});
                }
                // The trailer has neither hash nor fields, so reading on would eat into the next
                // record.
                if (kind == TRAILER) {
                    trailer = std::move(rec);
                    continue;
                }
                rec.hash = r.U64();
                const bool summary = r.Byte() != 0;
                const uint64_t count = r.Varint();
                // A delta without a predecessor, or with another number of fields, has no base to
                // be applied to and counts as damage.
                if (!summary && (!previous || previous->fields.size() != count)) {
                    Reader::Truncated();
                }
                for (uint64_t i = 0; i < count; ++i) {
                    if (summary) {
                        rec.names.push_back(r.Text());
                        rec.fields.push_back(r.Varint());
                    } else {
                        rec.fields.push_back(r.Varint() ^ previous->fields[i]);
                    }
                }
                if (!summary) {
                    rec.names = previous->names;
                }
                frames.push_back(std::move(rec));
                // Taken anew after each push_back, which may move the frames and leave the old
                // pointer dangling.
                previous = &frames.back();
            } else if (kind == END) {
                endStore = ReadStore(r);
                hasEnd = true;
            } else {
                Reader::Truncated();
            }
        }
        if (frames.empty()) {
            throw std::runtime_error("it holds no frame");
        }
    }

    static Store ReadStore(Reader& r) {
        Store store;
        for (uint64_t n = r.Varint(); n > 0; --n) {
            StoredValue v;
            v.key = r.Text();
            v.kind = r.Byte();
            v.value = r.Text();
            store.push_back(std::move(v));
        }
        return store;
    }

    // A run that goes on beyond the recorded frames reads from the trailer, and so does the
    // teardown, once Finish has set the frame number past the end.
    FrameRecord& Current() {
        return frame < static_cast<int64_t>(frames.size()) ? frames[static_cast<size_t>(frame)] : trailer;
    }

    void Diverge(std::string why) {
        // One difference tends to bring on more, so only the first is kept.
        if (divergence.empty()) {
            divergence = "the replay diverged at frame " + std::to_string(frame) + ": " + std::move(why);
        }
    }

    // The next value of `channel` in this frame; nullptr (and a divergence) when there is none.
    const std::string* Next(ReplayChannel channel, bool optional = false) {
        // Steps over other channels' entries without using them up. With clock, event, clock, the
        // clock's cursor takes 0 and then 2, while the one for events still finds 1. `optional` is
        // for channels that write nothing when there is nothing to tell.
        FrameRecord& rec = Current();
        size_t& at = cursor[static_cast<size_t>(channel)];
        while (at < rec.entries.size() && rec.entries[at].channel != static_cast<uint8_t>(channel)) {
            ++at;
        }
        if (at >= rec.entries.size()) {
            if (!optional) {
                Diverge("the run asks for more " + std::string(ChannelName(static_cast<size_t>(channel))) +
                        " than the recording holds");
            }
            return nullptr;
        }
        return &rec.entries[at++].payload;
    }

    // Searches with a copy of the cursor, so nothing is used up; CountAt looks at an entry before
    // it decides to take it.
    const std::string* Peek(ReplayChannel channel) {
        FrameRecord& rec = Current();
        size_t at = cursor[static_cast<size_t>(channel)];
        while (at < rec.entries.size() && rec.entries[at].channel != static_cast<uint8_t>(channel)) {
            ++at;
        }
        return at < rec.entries.size() ? &rec.entries[at].payload : nullptr;
    }

    // An entry at or past its channel's cursor was not read: with entries of one channel at 0, 2
    // and 5 and its cursor at 3, the last is left over. The cursors go back to 0 for the next
    // frame's entries, so this must run before the frame number moves on.
    void CheckConsumed() {
        FrameRecord& rec = Current();
        for (size_t i = 0; i < rec.entries.size(); ++i) {
            const size_t channel = rec.entries[i].channel;
            if (channel < CHANNEL_COUNT && cursor[channel] <= i) {
                Diverge("the recording holds more " + std::string(ChannelName(channel)) +
                        " than the run asked for");
                break;
            }
        }
        cursor.fill(0);
    }

    // Equal hashes settle a frame at once; the fields are gone through only to name the first that
    // differs. Names are compared before values, as values of different fields say nothing about
    // each other.
    void CompareState() {
        const FrameRecord& rec = frames[static_cast<size_t>(frame)];
        if (HashFields(fields) == rec.hash) {
            return;
        }
        const std::vector<std::string> names = FieldNames();
        for (size_t i = 0; i < std::max(names.size(), rec.names.size()); ++i) {
            const std::string name = i < names.size() ? names[i] : rec.names[i];
            if (i >= names.size() || i >= rec.names.size() || names[i] != rec.names[i]) {
                Diverge("the state summary's fields differ from field '" + name + "' on");
                return;
            }
            if (fields[i] != rec.fields[i]) {
                Diverge("'" + name + "' differs (recorded " + FieldText(name, rec.fields[i]) + ", replayed " +
                        FieldText(name, fields[i]) + ")");
                return;
            }
        }
        // Reached when names and values all agree and only the stored hash does not, as when the
        // file was written with another hash function.
        Diverge("the state hash differs");
    }
};

namespace {
// Both point to the one living session and own nothing: the constructor sets them and the
// destructor clears them.
ReplaySession::Impl* s_Current = nullptr;
ReplaySession* s_Session = nullptr;

ReplaySession::Impl* Active() {
    // Other threads read live, and never look at the session the main thread owns.
    if (!Context::Current().IsMainThread()) {
        return nullptr;
    }
    ReplaySession::Impl* s = s_Current;
    return s && !s->finished ? s : nullptr;
}
} // namespace

ReplaySession::ReplaySession(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {
    // Thrown before the pointers are set, so the session already running stays the current one.
    if (s_Current) {
        throw std::logic_error("one replay session at a time");
    }
    s_Current = m_Impl.get();
    s_Session = this;
}

ReplaySession::~ReplaySession() {
    if (m_Impl->mode == Replay::Mode::Record && !m_Impl->finished) {
        // A run that ends without a Finish (an error) keeps what it recorded.
        Finish(StoredNow());
    }
    s_Current = nullptr;
    s_Session = nullptr;
}

std::unique_ptr<ReplaySession> ReplaySession::Record(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->mode = Replay::Mode::Record;
    impl->file = file;
    try {
        // This line stays outside the compressed stream, so Play can turn away a wrong file or
        // version before unpacking anything.
        impl->out.Open(file, std::string(MAGIC) + std::to_string(REPLAY_FORMAT_VERSION) + '\n');
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("replay " + file.string() + ": " + e.what());
    }
    return std::unique_ptr<ReplaySession>(new ReplaySession(std::move(impl)));
}

std::unique_ptr<ReplaySession> ReplaySession::Play(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->mode = Replay::Mode::Play;
    impl->file = file;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("replay " + file.string() + ": cannot be read");
    }
    std::string line;
    std::getline(in, line);
    // Looks at position 0 only, which makes it a test of the line's beginning.
    if (line.rfind(MAGIC, 0) != 0) {
        throw std::runtime_error("replay " + file.string() + ": not a replay file");
    }
    if (line.substr(MAGIC.size()) != std::to_string(REPLAY_FORMAT_VERSION)) {
        throw std::runtime_error("replay " + file.string() + ": format version " + line.substr(MAGIC.size()) +
                                 ", this build reads version " + std::to_string(REPLAY_FORMAT_VERSION) +
                                 " only");
    }
    std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string data;
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::string chunk(256 * 1024, '\0');
    int rc = Z_OK;
    // Each pass unpacks up to 256 KiB. Z_STREAM_END marks a finished recording, Z_BUF_ERROR one
    // whose input ran out first; both go on to Load, and any other result is reported as damage.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        data.append(chunk.data(), chunk.size() - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            break; // a recording cut off mid-run: everything up to its last flush is there
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        throw std::runtime_error("replay " + file.string() + ": damaged (" + (z.msg ? z.msg : "bad data") + ")");
    }
    try {
        impl->Load(data);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("replay " + file.string() + ": " + e.what());
    }
    return std::unique_ptr<ReplaySession>(new ReplaySession(std::move(impl)));
}

ReplaySession* ReplaySession::Current() {
    return s_Session;
}

Replay::Mode ReplaySession::Mode() const {
    return m_Impl->mode;
}
const std::filesystem::path& ReplaySession::File() const {
    return m_Impl->file;
}

// Recording, notes the pair and returns an empty text. Playing, returns an empty text when the
// recorded hash is the same, and otherwise a sentence saying what does not match.
std::string ReplaySession::Identity(const std::string& name, const std::string& hash) {
    if (m_Impl->mode == Replay::Mode::Record) {
        m_Impl->identity.emplace_back(name, hash);
        return {};
    }
    for (const auto& [recordedName, recorded] : m_Impl->identity) {
        if (recordedName == name) {
            // A name ending in s reads as a plural: "the assets differ", but "the build differs".
            // The name must not be empty, as its last letter is looked at.
            return recorded == hash ? std::string()
                                    : "the " + name + " differ" + (name.back() == 's' ? "" : "s") +
                                          " from the recording's (recorded " + recorded + ", here " + hash + ")";
        }
    }
    return "the recording does not name its " + name;
}

// Lets code that has no session at hand note an identity; without a running session it does
// nothing. The first problem is kept for Refusal, and it is up to the caller to act on it.
void ReplaySession::NoteIdentity(const std::string& name, const std::string& hash) {
    ReplaySession* session = s_Session;
    if (!session || session->m_Impl->finished) {
        return;
    }
    std::string problem = session->Identity(name, hash);
    if (session->m_Impl->refusal.empty()) {
        session->m_Impl->refusal = std::move(problem);
    }
}

const std::string& ReplaySession::Refusal() const {
    return m_Impl->refusal;
}

// Has to come before the first BeginFrame when recording, as that writes the header; the same goes
// for the start store and the identity.
void ReplaySession::SetFacts(Facts facts) {
    m_Impl->facts = std::move(facts);
}
const ReplaySession::Facts& ReplaySession::GetFacts() const {
    return m_Impl->facts;
}
void ReplaySession::SetStartStore(Store store) {
    m_Impl->startStore = std::move(store);
}
const ReplaySession::Store& ReplaySession::StartStore() const {
    return m_Impl->startStore;
}

// The first call closes frame 0 and opens frame 1; after that, one EndFrame is expected before
// each further call.
void ReplaySession::BeginFrame() {
    Impl& s = *m_Impl;
    if (s.finished) {
        return;
    }
    if (s.frame == 0) {
        // What the scene's load took closes as frame 0, with the state it left.
        EndFrame();
    }
    ++s.frame;
}

// The summary is taken in both modes. A replay that runs past the last recorded frame has nothing
// to compare with and is not checked there.
void ReplaySession::EndFrame() {
    Impl& s = *m_Impl;
    if (s.finished) {
        return;
    }
    SummariseWorld(s.fields, s.digest, s.frame);
    if (s.mode == Replay::Mode::Record) {
        s.WriteFrame(FRAME);
    } else if (s.frame < static_cast<int64_t>(s.frames.size())) {
        s.CheckConsumed();
        s.CompareState();
    }
}

int64_t ReplaySession::RecordedFrames() const {
    // Frame 0, the load, is not counted: 61 records are 60 frames. While recording nothing is
    // loaded, and the result is -1.
    return static_cast<int64_t>(m_Impl->frames.size()) - 1;
}
int64_t ReplaySession::Frame() const {
    return m_Impl->frame;
}
const std::string& ReplaySession::Divergence() const {
    return m_Impl->divergence;
}
bool ReplaySession::Finished() const {
    return m_Impl->finished;
}

// Recording, writes the end of the file and returns an empty text. Playing, returns the first
// trouble there is: a divergence, a missing end state, or stored values that differ; empty means
// the run matched. A second call returns empty whatever the first one said.
std::string ReplaySession::Finish(const Store& endStore) {
    Impl& s = *m_Impl;
    if (s.finished) {
        return {};
    }
    if (s.mode == Replay::Mode::Record) {
        s.FinishRecording(endStore);
        return {};
    }
    // The trailer's inputs are those read after the last frame (the world's teardown).
    s.frame = static_cast<int64_t>(s.frames.size());
    // After an earlier divergence, leftover entries would tell nothing new.
    if (s.divergence.empty()) {
        s.CheckConsumed();
    }
    s.finished = true;
    s.digest.Leave();
    if (!s.divergence.empty()) {
        return s.divergence;
    }
    if (!s.hasEnd) {
        return "the recording ends without its end state (the recording run did not finish)";
    }
    std::map<std::string, const StoredValue*> recorded, replayed;
    for (const StoredValue& v : s.endStore) {
        recorded[v.key] = &v;
    }
    for (const StoredValue& v : endStore) {
        replayed[v.key] = &v;
    }
    std::string differ;
    int count = 0;
    // This pass finds keys that are gone or changed, the next those only the replay has. Recorded
    // a=1, b=2 against replayed b=3, c=4 gives "a, b, c".
    for (const auto& [key, v] : recorded) {
        auto it = replayed.find(key);
        if (it == replayed.end() || !(*it->second == *v)) {
            differ += (count++ ? ", " : "") + key;
        }
    }
    for (const auto& [key, v] : replayed) {
        if (!recorded.count(key)) {
            differ += (count++ ? ", " : "") + key;
        }
    }
    return differ.empty() ? std::string() : "stored values differ at the end: " + differ;
}

// Takes each value as text beside its kind, so that two stores can be compared and written alike.
ReplaySession::Store ReplaySession::StoredNow() {
    Store store;
    for (const std::string& key : PlayerPrefs::Keys()) {
        StoredValue v;
        v.key = key;
        const auto kind = PlayerPrefs::KindOf(key).value_or(PlayerPrefs::Kind::String);
        v.kind = static_cast<int>(kind);
        if (kind == PlayerPrefs::Kind::Int) {
            v.value = std::to_string(PlayerPrefs::GetInt(key));
        } else if (kind == PlayerPrefs::Kind::Float) {
            std::array<char, 32> text{};
            const float f = PlayerPrefs::GetFloat(key);
            // Gives the shortest text that reads back as the same float, whatever the locale: 0.1f
            // becomes 0.1. A rounded text could make equal stores look different, or a replay
            // start from another value.
            auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), f);
            v.value.assign(text.data(), end);
        } else {
            v.value = PlayerPrefs::GetString(key);
        }
        store.push_back(std::move(v));
    }
    return store;
}

void ReplaySession::LoadStore(const Store& store) {
    PlayerPrefs::OpenInMemory();
    for (const StoredValue& v : store) {
        if (v.kind == static_cast<int>(PlayerPrefs::Kind::Int)) {
            int i = 0;
            // A text that is no number leaves the 0 set above, and that is what gets stored.
            std::from_chars(v.value.data(), v.value.data() + v.value.size(), i);
            PlayerPrefs::SetInt(v.key, i);
        } else if (v.kind == static_cast<int>(PlayerPrefs::Kind::Float)) {
            float f = 0;
            std::from_chars(v.value.data(), v.value.data() + v.value.size(), f);
            PlayerPrefs::SetFloat(v.key, f);
        } else {
            PlayerPrefs::SetString(v.key, v.value);
        }
    }
}

// A file that cannot be opened counts as "missing", which matches another run where it could not
// be opened either. Each chunk ends in a tail word of its own, so the buffer's size is part of the
// result: below 64 KiB it equals HashText of the contents, from there on it does not.
std::string ReplaySession::HashFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "missing";
    }
    Hasher h;
    std::array<char, 64 * 1024> buffer;
    while (in) {
        // The last, short read puts the stream in a failed state, so its bytes are hashed by
        // gcount before the loop tests the stream again.
        in.read(buffer.data(), buffer.size());
        h.Bytes(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    return Hex(h.h);
}

std::string ReplaySession::HashText(std::string_view text) {
    Hasher h;
    h.Bytes(text.data(), text.size());
    return Hex(h.h);
}

// Goes by the key's name alone, and case matters: "api_key" and "tokens_left" match, "Password"
// and "keyboard" do not.
bool ReplaySession::IsSecretSetting(std::string_view key) {
    static constexpr std::string_view MARKS[] = {"salt", "pass_phrase", "password", "secret",
                                                 "token", "access_code", "credential"};
    for (std::string_view mark : MARKS) {
        if (key.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return key.ends_with(".key") || key.ends_with("_key");
}

// ---- the facade --------------------------------------------------------------------------------

Replay::Mode Replay::CurrentMode() {
    // Reads Off on other threads and once the session is finished, not only when there is no
    // session.
    ReplaySession::Impl* s = Active();
    return s ? s->mode : Mode::Off;
}

// Int and Text follow the same pattern: live without a session, noted and returned when recording,
// taken from the recording when playing. If the recording has no more, the live value is returned
// and the divergence is already noted by Next.
double Replay::Real(ReplayChannel channel, double live) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return live;
    }
    // The clock moves little between readings: its bits change in the low places only.
    const bool clock = channel == ReplayChannel::Clock;
    if (s->mode == Mode::Record) {
        const uint64_t bits = std::bit_cast<uint64_t>(live);
        s->PutVarintEntry(channel, clock ? bits ^ s->lastClockBits : bits);
        if (clock) {
            s->lastClockBits = bits;
        }
        return live;
    }
    const std::string* payload = s->Next(channel);
    if (!payload) {
        return live;
    }
    Reader r{*payload};
    uint64_t bits = r.Varint();
    if (clock) {
        // Each reading is the base of the next, across frames too, so clock readings have to be
        // taken in the recorded order to come out right.
        bits ^= s->lastClockBits;
        s->lastClockBits = bits;
    }
    return std::bit_cast<double>(bits);
}

int64_t Replay::Int(ReplayChannel channel, int64_t live) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return live;
    }
    if (s->mode == Mode::Record) {
        // ZigZag keeps small negative values short: -60 becomes 119, one byte, where its plain 64
        // bits would take ten.
        s->PutVarintEntry(channel, ZigZag(live));
        return live;
    }
    const std::string* payload = s->Next(channel);
    if (!payload) {
        return live;
    }
    Reader r{*payload};
    return UnZigZag(r.Varint());
}

// Zero is not written, so when playing a missing entry means zero and is no divergence. This suits
// one call per channel in a frame: calls that gave 0, 0, 3 would play back as 3, 0, 0. CountAt
// keeps the place for callers that ask more often.
int64_t Replay::Count(ReplayChannel channel, int64_t live) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return live;
    }
    if (s->mode == Mode::Record) {
        return live == 0 ? 0 : Int(channel, live);
    }
    const std::string* payload = s->Next(channel, true);
    if (!payload) {
        return 0;
    }
    Reader r{*payload};
    return UnZigZag(r.Varint());
}

// Notes a count together with the caller's position `at`, and only when it is not zero. Playing,
// the entry waits until the call with the same position comes: with 3 recorded at 5, a call at 4
// gets 0 and the one at 5 gets 3. If that position is not asked for, the entry is left over and
// CheckConsumed reports it.
int64_t Replay::CountAt(ReplayChannel channel, int64_t at, int64_t live) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return live;
    }
    if (s->mode == Mode::Record) {
        if (live != 0) {
            std::string payload;
            PutVarint(payload, static_cast<uint64_t>(at));
            PutVarint(payload, ZigZag(live));
            s->Put(channel, payload);
        }
        return live;
    }
    const std::string* payload = s->Peek(channel);
    if (!payload) {
        return 0;
    }
    Reader r{*payload};
    if (r.Varint() != static_cast<uint64_t>(at)) {
        return 0;
    }
    // Only moves the cursor past the entry; `r` still stands on the same payload, right before the
    // count.
    s->Next(channel);
    return UnZigZag(r.Varint());
}

std::string Replay::Text(ReplayChannel channel, std::string live) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return live;
    }
    if (s->mode == Mode::Record) {
        s->Put(channel, live);
        return live;
    }
    const std::string* payload = s->Next(channel);
    return payload ? *payload : live;
}

void Replay::Events(InputEventQueue& events) {
    ReplaySession::Impl* s = Active();
    if (!s) {
        return;
    }
    if (s->mode == Mode::Record) {
        // A frame without input writes nothing.
        if (events.empty()) {
            return;
        }
        std::string payload;
        PutVarint(payload, events.size());
        for (const InputEvent& e : events) {
            payload.push_back(static_cast<char>(e.type));
            PutVarint(payload, ZigZag(e.pointerId));
            PutVarint(payload, ZigZag(e.button));
            // The bits and not a text, so that a position plays back exactly as it was.
            PutU32(payload, std::bit_cast<uint32_t>(e.position.x));
            PutU32(payload, std::bit_cast<uint32_t>(e.position.y));
            // One byte, as for the type above, so both enums have to stay below 256 to survive the
            // round trip.
            payload.push_back(static_cast<char>(e.key));
            PutText(payload, e.text);
        }
        s->Put(ReplayChannel::Events, payload);
        return;
    }
    // Live events are dropped first, so touching the screen does not disturb a replay. A frame
    // without an entry then stays without input, as it was recorded.
    events.clear();
    const std::string* payload = s->Next(ReplayChannel::Events, true);
    if (!payload) {
        return;
    }
    try {
        Reader r{*payload};
        for (uint64_t n = r.Varint(); n > 0; --n) {
            InputEvent e;
            e.type = static_cast<InputEventType>(r.Byte());
            e.pointerId = static_cast<int>(UnZigZag(r.Varint()));
            e.button = static_cast<int>(UnZigZag(r.Varint()));
            e.position.x = std::bit_cast<float>(r.U32());
            e.position.y = std::bit_cast<float>(r.U32());
            e.key = static_cast<KeyCode>(r.Byte());
            e.text = r.Text();
            events.push_back(std::move(e));
        }
    } catch (const std::runtime_error&) {
        // Events read before the damaged place stay in the queue; the divergence marks the replay
        // as failed from this frame on.
        s->Diverge("the recorded input events cannot be read");
    }
}

void Replay::RecordWebReply(const ReplayWebReply& reply) {
    ReplaySession::Impl* s = Active();
    if (!s || s->mode != Mode::Record) {
        return;
    }
    std::string payload;
    PutVarint(payload, reply.sequence);
    PutVarint(payload, ZigZag(reply.responseCode));
    // Bit 0 is the network error and bit 1 the HTTP error: an HTTP error alone gives 2.
    payload.push_back(static_cast<char>((reply.isNetworkError ? 1 : 0) | (reply.isHttpError ? 2 : 0)));
    PutText(payload, reply.text);
    PutText(payload, reply.error);
    s->Put(ReplayChannel::Web, payload);
}

// Gives out this frame's replies in recorded order, one a call, then nullopt. The caller should
// ask until then: a reply left untaken counts as a divergence at the frame's end.
std::optional<ReplayWebReply> Replay::NextWebReply() {
    ReplaySession::Impl* s = Active();
    if (!s || s->mode != Mode::Play) {
        return std::nullopt;
    }
    const std::string* payload = s->Next(ReplayChannel::Web, true);
    if (!payload) {
        return std::nullopt;
    }
    try {
        Reader r{*payload};
        ReplayWebReply reply;
        reply.sequence = r.Varint();
        reply.responseCode = static_cast<long>(UnZigZag(r.Varint()));
        const uint8_t flags = r.Byte();
        reply.isNetworkError = flags & 1;
        reply.isHttpError = flags & 2;
        reply.text = r.Text();
        reply.error = r.Text();
        return reply;
    } catch (const std::runtime_error&) {
        s->Diverge("a recorded web reply cannot be read");
        return std::nullopt;
    }
}

// `read` is called at each frame's end in both modes, so it must give the same values for the same
// run, and what it refers to must live until RemoveStateField. The new version makes the next
// recorded frame a full summary.
int Replay::AddStateField(std::string name, std::function<int64_t()> read) {
    const int id = s_NextFieldId++;
    ExtraFields().push_back({id, std::move(name), std::move(read)});
    ++s_FieldsVersion;
    return id;
}

void Replay::RemoveStateField(int id) {
    auto& fields = ExtraFields();
    // The version moves only if a field was really taken out, so an unknown id does not force a
    // summary.
    if (std::erase_if(fields, [id](const StateField& f) { return f.id == id; }) > 0) {
        ++s_FieldsVersion;
    }
}

// Ends the recording in the middle of a run: later frames are not recorded, and the session's
// destructor finds it finished and writes nothing more. Returns an empty path when no recording is
// running.
std::filesystem::path Replay::SaveRecording() {
    ReplaySession::Impl* s = s_Current;
    if (!s || s->mode != Mode::Record || s->finished) {
        return {};
    }
    s->FinishRecording(ReplaySession::StoredNow());
    return s->file;
}

} // namespace Engine
