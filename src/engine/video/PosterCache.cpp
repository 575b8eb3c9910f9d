/*
 * Writes a clip's first picture, frame times and stream facts into one file and reads them back.
 * Store lays down the magic, a body that begins with the clip's identity, and a CRC-32 of that
 * body; Load checks magic, checksum and identity before it reads any other field. Writer and
 * Reader move values in the machine's own byte order with no field markers, so the Put calls in
 * Store and the Get calls in Load must keep the same order and types. Store records the identity
 * its caller passes in, while Load works it out afresh from the clip on disk.
 */
#include "engine/video/PosterCache.h"

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/RegularFile.h"

#include <array>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <zlib.h>

namespace Engine {
namespace {

constexpr char MAGIC[8] = {'T', 'V', 'K', 'P', 'O', 'S', 'T', '1'};
// What the identity reads of the clip at each end: enough to tell a re-encode or an edit from
// the same file without reading it all.
constexpr std::size_t EDGE_BYTES = 64 * 1024;
// Larger than any clip the player takes; a bigger number is damage.
constexpr int MAX_SIDE = 16384;
// 67,108,864 frames, which holds the frame times Load allocates to 512 MiB.
constexpr std::uint64_t MAX_FRAMES = std::uint64_t(1) << 26;
// A picture of the largest side and its index.
constexpr uintmax_t MAX_ENTRY_BYTES = uintmax_t(MAX_SIDE) * MAX_SIDE * 3 / 2 + MAX_FRAMES * sizeof(double) + 64 * 1024;

std::uint32_t Checksum(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: a large span goes in pieces.
    while (!bytes.empty()) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), piece);
        bytes.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

// Copies each value's bytes as they lie in memory, so only plain types without pointers or padding
// belong in Put.
class Writer {
public:
    template <typename T>
    void Put(T value) {
        m_Bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutText(std::string_view text) {
        Put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
        m_Bytes.append(text);
    }
    void PutRaw(const void* data, std::size_t size) { m_Bytes.append(static_cast<const char*>(data), size); }
    std::string& Bytes() { return m_Bytes; }

private:
    std::string m_Bytes;
};

// Every read is bounded: a short or damaged entry leaves the reader failed, never past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_Left(bytes) {}
    template <typename T>
    bool Get(T& value) {
        if (m_Left.size() < sizeof value) {
            return false;
        }
        std::memcpy(&value, m_Left.data(), sizeof value);
        m_Left.remove_prefix(sizeof value);
        return true;
    }
    // A failure may come after the length was consumed, so the caller has to give up on the entry
    // rather than read on.
    bool GetText(std::string& text) {
        std::uint32_t size = 0;
        if (!Get(size) || m_Left.size() < size) {
            return false;
        }
        text.assign(m_Left.substr(0, size));
        m_Left.remove_prefix(size);
        return true;
    }
    bool GetRaw(void* data, std::size_t size) {
        if (m_Left.size() < size) {
            return false;
        }
        std::memcpy(data, m_Left.data(), size);
        m_Left.remove_prefix(size);
        return true;
    }
    bool AtEnd() const { return m_Left.empty(); }

private:
    std::string_view m_Left;
};

// Chroma sides round up so an odd last column or row keeps its colour: a 5x3 picture takes 5*3 +
// 3*2 + 3*2 = 27 bytes. Store and Load both size planes through these two.
std::array<int, 3> RowBytes(int width) { return {width, (width + 1) / 2, (width + 1) / 2}; }
std::array<int, 3> Rows(int height) { return {height, (height + 1) / 2, (height + 1) / 2}; }

} // namespace

std::filesystem::path PosterCache::Folder() {
    return Application::PersistentDataPath() / "cache" / "posters";
}

// Two paths may share a checksum and length and so a file name; the full path inside the identity
// then makes Load refuse the other clip's entry. The longest name, 8 + 16 hex digits and ".poster"
// with its terminator, fills the 32 bytes exactly.
std::filesystem::path PosterCache::EntryFor(const std::string& clip) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(clip, ec).lexically_normal();
    const std::string key = full.string();
    char name[32];
    std::snprintf(name, sizeof name, "%08x%08zx.poster", Checksum(key), key.size());
    return Folder() / name;
}

std::string PosterCache::Identity(const std::string& clip) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(clip, ec).lexically_normal();
    struct stat facts {};
    if (ec || ::stat(full.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return {};
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    // The two ends never overlap: a 100 KiB clip gives a head of 64 KiB and a tail of the
    // remaining 36, so it is read whole, while a 1 MiB clip gives its first 64 KiB and the 64 from
    // offset 960 KiB.
    std::string edges(static_cast<std::size_t>(std::min<std::uint64_t>(size, 2 * EDGE_BYTES)), '\0');
    const std::size_t head = std::min<std::size_t>(edges.size(), EDGE_BYTES);
    in.read(edges.data(), static_cast<std::streamsize>(head));
    if (edges.size() > head) {
        in.seekg(static_cast<std::streamoff>(size - (edges.size() - head)));
        in.read(edges.data() + head, static_cast<std::streamsize>(edges.size() - head));
    }
    // A short read sets the stream's fail state, so a clip that shrank after the stat call yields
    // no identity.
    if (!in) {
        return {};
    }
    Writer identity;
    identity.PutText(full.string());
    identity.Put<std::uint64_t>(size);
    identity.Put<std::int64_t>(static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 +
                               facts.st_mtim.tv_nsec);
    identity.Put<std::uint32_t>(Checksum(edges));
    return std::move(identity.Bytes());
}

bool PosterCache::Store(const std::string& clip, const std::string& identity, const Poster& poster,
                        std::string& error) {
    const VideoFrame& picture = poster.picture;
    // The times must match the count because Load sizes their array from the count alone.
    if (identity.empty() || picture.failed || picture.index != 0 || picture.width <= 0 || picture.height <= 0 ||
        poster.frameCount == 0 || poster.frameTimes.size() != poster.frameCount) {
        error = "no first picture and index to keep";
        return false;
    }
    Writer body;
    body.PutText(identity);
    body.Put<std::uint64_t>(poster.frameCount);
    body.Put<double>(poster.frameRate);
    body.Put<std::int32_t>(poster.facts.rotation);
    body.Put<double>(poster.facts.sampleAspect);
    body.Put<double>(poster.facts.timeBase);
    body.Put<std::uint8_t>(poster.hasSound ? 1 : 0);
    body.PutRaw(poster.frameTimes.data(), poster.frameTimes.size() * sizeof(double));
    body.Put<std::int32_t>(picture.width);
    body.Put<std::int32_t>(picture.height);
    const auto rowBytes = RowBytes(picture.width);
    const auto rows = Rows(picture.height);
    // Rows go one by one because a pitch may exceed the row's width; the padding is left out of
    // the file.
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < rows[plane]; ++row) {
            body.PutRaw(picture.planes[plane] + static_cast<std::ptrdiff_t>(row) * picture.pitches[plane],
                        static_cast<std::size_t>(rowBytes[plane]));
        }
    }
    std::string file(MAGIC, sizeof MAGIC);
    // The sum covers the body alone, as the magic is compared byte for byte on loading.
    const std::uint32_t sum = Checksum(body.Bytes());
    file += body.Bytes();
    file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    if (ec) {
        error = Folder().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(EntryFor(clip), file, error);
}

std::optional<Poster> PosterCache::Load(const std::string& clip) {
    std::string error;
    const std::optional<std::string> file = ReadRegularFile(EntryFor(clip), MAX_ENTRY_BYTES, error);
    // The least size, 12 bytes, keeps the subtraction that measures the body from wrapping below
    // zero.
    if (!file || file->size() < sizeof MAGIC + sizeof(std::uint32_t) ||
        std::memcmp(file->data(), MAGIC, sizeof MAGIC) != 0) {
        return std::nullopt;
    }
    const std::string_view body =
        std::string_view(*file).substr(sizeof MAGIC, file->size() - sizeof MAGIC - sizeof(std::uint32_t));
    std::uint32_t sum = 0;
    std::memcpy(&sum, file->data() + file->size() - sizeof sum, sizeof sum);
    if (Checksum(body) != sum) {
        return std::nullopt;
    }
    Reader in(body);
    std::string identity;
    // Store refuses an empty identity, so a clip that cannot be read now matches no entry it
    // wrote.
    if (!in.GetText(identity) || identity != Identity(clip)) {
        return std::nullopt;
    }
    Poster poster;
    std::int32_t rotation = 0;
    std::uint8_t sound = 0;
    // The count is bounded here, before it decides the size of an allocation.
    if (!in.Get(poster.frameCount) || !in.Get(poster.frameRate) || !in.Get(rotation) ||
        !in.Get(poster.facts.sampleAspect) || !in.Get(poster.facts.timeBase) || !in.Get(sound) ||
        poster.frameCount == 0 || poster.frameCount > MAX_FRAMES) {
        return std::nullopt;
    }
    poster.facts.rotation = rotation;
    poster.hasSound = sound != 0;
    poster.frameTimes.resize(static_cast<std::size_t>(poster.frameCount));
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Both sides are checked before the plane sizes are multiplied out, which caps the picture at
    // 16384 * 16384 * 3 / 2 = 402,653,184 bytes.
    if (!in.GetRaw(poster.frameTimes.data(), poster.frameTimes.size() * sizeof(double)) || !in.Get(width) ||
        !in.Get(height) || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return std::nullopt;
    }
    const auto rowBytes = RowBytes(width);
    const auto rows = Rows(height);
    std::size_t total = 0;
    for (int plane = 0; plane < 3; ++plane) {
        total += static_cast<std::size_t>(rowBytes[plane]) * static_cast<std::size_t>(rows[plane]);
    }
    auto planes = std::make_shared<std::vector<std::uint8_t>>(total);
    // Bytes left over mean the body does not have the layout read here, so the entry is refused as
    // a short one is.
    if (!in.GetRaw(planes->data(), total) || !in.AtEnd()) {
        return std::nullopt;
    }
    VideoFrame& picture = poster.picture;
    picture.index = 0;
    picture.width = width;
    picture.height = height;
    std::size_t offset = 0;
    for (int plane = 0; plane < 3; ++plane) {
        // The planes point into the shared vector. Handing that vector to the picture's storage
        // below moves only the owning pointer, so these addresses stay valid as long as the
        // storage lives.
        picture.planes[plane] = planes->data() + offset;
        picture.pitches[plane] = rowBytes[plane];
        offset += static_cast<std::size_t>(rowBytes[plane]) * static_cast<std::size_t>(rows[plane]);
    }
    picture.storage = std::move(planes);
    return poster;
}

bool PosterCache::AnyKept() {
    std::error_code ec;
    // A folder that is missing or cannot be read sets the error code and counts as nothing kept.
    // Only the extension is looked at, so Load may still refuse the entry found.
    for (std::filesystem::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".poster") {
            return true;
        }
    }
    return false;
}

} // namespace Engine
