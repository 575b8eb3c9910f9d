// The finished game recorded and replayed from the outside: a replay reproduces the run, names
// the frame where a run stops following its recording, and refuses assets that changed.
#include "common/AppProcess.h"
#include "common/TempDir.h"
#include "engine/replay/Replay.h"
#include "engine/store/BuildSettings.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the built game as a separate process: one run records itself into a replay file, later
// runs replay that file, and the tests judge them by exit code, output, logs and screenshots. Some
// tests alter the file in between. Records inflates its body, Frames finds the byte range of each
// frame record, Rebuild writes a frame anew, and Records packs the result again. The ranges are
// plain offsets, so they hold only for the exact string Frames was given.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path Script() {
    return Engine::Assets::Root() / "scripts" / "three-levels.play";
}

// The folder is handed to the run as its working folder, so relative names in the arguments, such
// as run.tovik-replay, land where the tests look for them.
TestSupport::AppRun Game(const TestSupport::TempDir& folder, std::vector<std::string> args) {
    return TestSupport::RunApp("tovik-game", args, {}, std::chrono::seconds(180), folder.Path());
}

// The file's records, read with its documented layout: a version line, then one deflate stream
// of records; a frame record is 'F', its entry count, then each entry's channel byte and its
// length-prefixed payload, then the frame's state.
struct Records {
    std::string line;
    std::string data;

    // The version line keeps its newline, so Write can put the file together by plain
    // concatenation. With no newline at all, eol + 1 wraps to 0: the line stays empty and the
    // whole file is taken as packed data.
    static Records Read(const fs::path& file) {
        Records r;
        const std::string all = ReadAll(file);
        const size_t eol = all.find('\n');
        r.line = all.substr(0, eol + 1);
        const std::string packed = all.substr(eol + 1);
        uLongf size = 64u << 20;
        r.data.resize(size);
        // Zeroed fields make inflateInit use zlib's default allocators.
        z_stream z{};
        inflateInit(&z);
        // zlib declares the input pointer non-const, but inflate only reads through it, so the
        // cast does not alter packed.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(r.data.data());
        z.avail_out = static_cast<uInt>(r.data.size());
        // Z_FINISH inflates everything in one call, so the output buffer has to be large enough
        // beforehand: 64u << 20 is 67,108,864 bytes. total_out then tells how much of it was
        // filled.
        inflate(&z, Z_FINISH);
        r.data.resize(z.total_out);
        inflateEnd(&z);
        return r;
    }

    // compressBound gives the largest size the packed data can reach. compress then sets size to
    // what it really used, and the spare bytes are cut off before writing.
    void Write(const fs::path& file) const {
        std::string packed(compressBound(data.size()), '\0');
        uLongf size = packed.size();
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 data.size());
        packed.resize(size);
        WriteAll(file, line + packed);
    }
};

// Reads seven bits a byte, lowest group first, until a byte without the high bit. The bytes AC 02
// give 0x2C + (2 << 7) = 300. A complete number must start at the position, which ends just past
// it.
uint64_t Varint(const std::string& s, size_t& at) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<uint8_t>(s[at++]);
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            return v;
        }
    }
}
// The inverse of Varint. 300 goes out as AC, the cast dropping the bits above the low eight, then
// as 02. Zero still takes one byte.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void SkipText(const std::string& s, size_t& at) {
    // The right side runs first under C++17, so the length is added to a position already past the
    // length bytes. With a length byte of 3 at position 10, the position becomes 11 and then 14.
    at += Varint(s, at);
}

// Offsets into the inflated records: begin is the kind byte, and the bytes from entriesEnd to end
// are the frame's state. entries and channels run in parallel, one element per entry.
struct FrameSpan {
    size_t begin = 0, entriesEnd = 0, end = 0;
    std::vector<std::pair<size_t, size_t>> entries; // [begin, end) of each entry
    std::vector<uint8_t> channels;
};

// Every frame record's spans; the header and the frames' state are stepped over.
std::vector<FrameSpan> Frames(const std::string& s) {
    std::vector<FrameSpan> frames;
    size_t at = 0;
    while (at < s.size()) {
        const char kind = s[at++];
        if (kind == 'H') {
            // The header holds two lists of text pairs, then a list whose items are a text, one
            // byte and another text. There is no total length to jump by, so each item has to be
            // walked to find the next record.
            for (int pairs = 0; pairs < 2; ++pairs) {
                for (uint64_t n = Varint(s, at); n > 0; --n) {
                    SkipText(s, at);
                    SkipText(s, at);
                }
            }
            for (uint64_t n = Varint(s, at); n > 0; --n) {
                SkipText(s, at);
                ++at;
                SkipText(s, at);
            }
        } else if (kind == 'F' || kind == 'T') {
            FrameSpan f;
            // The kind byte has already been consumed, so the record starts one byte back.
            f.begin = at - 1;
            for (uint64_t n = Varint(s, at); n > 0; --n) {
                const size_t start = at;
                f.channels.push_back(static_cast<uint8_t>(s[at++]));
                SkipText(s, at);
                f.entries.emplace_back(start, at);
            }
            f.entriesEnd = at;
            // A 'T' record has entries but no state after them. It is walked to keep the position
            // right and then dropped, so an index into the result counts 'F' records only.
            if (kind == 'F') {
                // The state is eight fixed bytes, a flag byte and a counted list of numbers. When
                // the flag is set, each number has a text before it.
                at += 8;
                const bool summary = s[at++] != 0;
                for (uint64_t n = Varint(s, at); n > 0; --n) {
                    if (summary) {
                        SkipText(s, at);
                    }
                    Varint(s, at);
                }
                f.end = at;
                frames.push_back(f);
            }
        } else {
            break; // the end record
        }
    }
    return frames;
}

// The count is written afresh because entries may have been added or removed. The entries go in as
// they are, with channel byte and length prefix, and the state is copied unchanged from s.
std::string Rebuild(const std::string& s, const FrameSpan& f, const std::vector<std::string>& entries) {
    std::string out = "F";
    PutVarint(out, entries.size());
    for (const std::string& e : entries) {
        out += e;
    }
    return out + s.substr(f.entriesEnd, f.end - f.entriesEnd);
}

TEST(Replay, AScriptedRunOnTheRealClockReplaysToTheSameLogAndEndState) {
    TestSupport::TempDir folder;
    TestSupport::AppRun recorded =
        Game(folder, {"--headless", "--script", Script().string(), "--real-clock", "--data-dir",
                      (folder / "data").string(), "--record-replay", "run.tovik-replay", "--log", "recorded.log"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.out << recorded.err;

    TestSupport::AppRun replayed =
        Game(folder, {"--replay", "run.tovik-replay", "--log", "replayed.log", "--screenshot-at", "400:a.png"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.out << replayed.err;
    EXPECT_NE(replayed.out.find("the same stored values at the end"), std::string::npos) << replayed.out;
    const std::string log = ReadAll(folder / "recorded.log");
    // ReadAll gives an empty string for a file it cannot open, so this keeps the comparison below
    // from passing on two missing logs.
    EXPECT_NE(log.find("play_level"), std::string::npos);
    EXPECT_EQ(ReadAll(folder / "replayed.log"), log);
    // Nothing the replay ran was written beside the recording's data.
    EXPECT_FALSE(fs::exists(folder / "replayed-data"));

    TestSupport::AppRun again = Game(folder, {"--replay", "run.tovik-replay", "--screenshot-at", "400:b.png"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string shot = ReadAll(folder / "a.png");
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(ReadAll(folder / "b.png"), shot);

    // No secret goes into the file: the shipped secret settings' values are not in it.
    const std::string bytes = Records::Read(folder / "run.tovik-replay").data;
    for (const char* key : {"secure_store.cipher_pass_phrase", "sheet.proxy_token", "debug_menu.access_code"}) {
        // The search runs over the inflated records, since a text would not show as itself in the
        // packed bytes.
        const std::string secret = Engine::BuildSettings::Get(key);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << key;
    }
}

TEST(Replay, AnInputEventMovedByOneFrameDivergesAtThatFrame) {
    TestSupport::TempDir folder;
    TestSupport::AppRun recorded =
        Game(folder, {"--headless", "--script", Script().string(), "--data-dir", (folder / "data").string(),
                      "--record-replay", "run.tovik-replay"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;

    Records file = Records::Read(folder / "run.tovik-replay");
    const std::vector<FrameSpan> frames = Frames(file.data);
    // The first press after the consent panel: frame k's events go to frame k + 1.
    size_t moved = 0;
    // Starting at 10 lets 0 stand for "not found". The next frame must have no channel 4 entry of
    // its own, so the moved ones do not mix with others there.
    for (size_t k = 10; k + 1 < frames.size() && moved == 0; ++k) {
        for (size_t i = 0; i < frames[k].channels.size(); ++i) {
            const auto& next = frames[k + 1].channels;
            if (frames[k].channels[i] == 4 && std::find(next.begin(), next.end(), 4) == next.end()) {
                moved = k;
                break;
            }
        }
    }
    ASSERT_GT(moved, 0u);
    const FrameSpan& from = frames[moved];
    const FrameSpan& to = frames[moved + 1];
    std::vector<std::string> kept, taken;
    for (const auto& [b, e] : to.entries) {
        taken.push_back(file.data.substr(b, e - b));
    }
    // Channel 4 entries are added after the next frame's own entries, and the rest stay. If the
    // first frame has channels 2, 4, 4 and the next has 2, kept ends with one entry and taken with
    // three.
    for (size_t i = 0; i < from.entries.size(); ++i) {
        const auto [b, e] = from.entries[i];
        (from.channels[i] == 4 ? taken : kept).push_back(file.data.substr(b, e - b));
    }
    // Only the entries change places. Both frames keep their recorded state, which still describes
    // the original timing, and that is what the replay is compared with.
    std::string edited = file.data.substr(0, from.begin) + Rebuild(file.data, from, kept) +
                         Rebuild(file.data, to, taken) + file.data.substr(to.end);
    file.data = edited;
    file.Write(folder / "moved.tovik-replay");

    TestSupport::AppRun replayed = Game(folder, {"--replay", "moved.tovik-replay"});
    EXPECT_EQ(replayed.exitCode, 4) << replayed.out << replayed.err;
    // The number in the message is the index among 'F' records, counted from 0.
    EXPECT_NE(replayed.err.find("diverged at frame " + std::to_string(moved) + ":"), std::string::npos)
        << replayed.err;
    EXPECT_NE(replayed.err.find("differs (recorded"), std::string::npos) << replayed.err;
}

TEST(Replay, AReplayOnAChangedSceneOrAnotherVersionIsRefused) {
    TestSupport::TempDir folder;
    const fs::path scene = folder / "main.json";
    fs::copy_file(Engine::Assets::Root() / "scenes" / "main.json", scene);
    TestSupport::AppRun recorded =
        Game(folder, {"--headless", "--frames", "30", "--scene", scene.string(), "--data-dir",
                      (folder / "data").string(), "--record-replay", "run.tovik-replay"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    // A replay on the untouched scene has to pass first, so that the refusal below can be put down
    // to the edit alone.
    ASSERT_EQ(Game(folder, {"--replay", "run.tovik-replay"}).exitCode, 0);

    // A trailing newline leaves the JSON's meaning as it was, so even a change of bytes alone must
    // be refused.
    WriteAll(scene, ReadAll(scene) + "\n");
    TestSupport::AppRun changed = Game(folder, {"--replay", "run.tovik-replay"});
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_NE(changed.err.find("refused: the scene differs"), std::string::npos) << changed.err;

    Records file = Records::Read(folder / "run.tovik-replay");
    const std::string other = std::to_string(Engine::REPLAY_FORMAT_VERSION + 1);
    file.line = "tovik-replay " + other + "\n";
    file.Write(folder / "v2.tovik-replay");
    TestSupport::AppRun refused = Game(folder, {"--replay", "v2.tovik-replay"});
    EXPECT_EQ(refused.exitCode, 1);
    // The scene still differs from the recording here, yet the version is what must be reported.
    EXPECT_NE(refused.err.find("format version " + other), std::string::npos) << refused.err;
}

} // namespace
