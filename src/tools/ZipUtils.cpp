/*
 * Opens zip archives held in memory through libzip and unpacks them entry by entry. ExtractZipFile
 * passes its loop as the action of GetZipFileFromByteArray, so the archive handle lives only
 * during that call. The loop reports failure through a captured flag, which is combined at the end
 * with whether the bytes opened at all. An entry's name and type are checked before anything is
 * created for it on disk.
 */
#include "tools/ZipUtils.h"

#include "engine/core/Debug.h"

#include <cassert>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace _TovikModules {
namespace {

// Discarding closes the archive without writing anything back, which suits one opened read-only
// over the caller's bytes.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's path below the target, or empty when it would leave it (absolute, or climbing with "..").
std::filesystem::path SafeRelativePath(std::string name) {
    // Backslashes become slashes first, so that a name such as "..\x" splits into components and
    // its ".." is seen on every platform.
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Normalising works on the text alone and leaves any unresolved ".." at the front, so testing
    // the first component is enough: "a/../b" becomes "b", while "a/../../b" becomes "../b" and is
    // refused.
    std::filesystem::path path = std::filesystem::path(name).lexically_normal();
    if (path.empty() || path.has_root_path()) {
        return {};
    }
    auto first = path.begin();
    // A lone "." is the target directory itself, as from "a/..", and leaves nothing to extract.
    if (*first == ".." || *first == ".") {
        return {};
    }
    return path;
}

bool IsSymbolicLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // Entries made on Unix keep their file mode in the upper 16 bits of the attributes; for other
    // systems those bits are not read as a mode.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

bool ZipUtils::GetZipFileFromByteArray(const std::vector<uint8_t>& bytes,
                                       const std::function<void(zip_t*)>& action) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from the caller's bytes in place, so
    // they must stay unchanged until the archive is released.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        Engine::Debug::LogError(std::string("ZipUtils: cannot read the archive: ") +
                                zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it still
        // belongs to this method.
        zip_source_free(source);
        Engine::Debug::LogError(std::string("ZipUtils: not a zip archive: ") + zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    action(archive.get());
    return true;
}

std::vector<uint8_t> ZipUtils::ReadFully(std::istream& stream) {
    std::vector<uint8_t> bytes;
    char chunk[16384];
    // The last, short read fails but still delivers bytes, hence the gcount test. 20000 bytes
    // arrive as 16384, then 3616, and the next read yields 0 and ends the loop.
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
    }
    return bytes;
}

bool ZipUtils::ExtractZipFile(const std::vector<uint8_t>& bytes, const std::filesystem::path& targetDirectory,
                              int bufferSize) {
    assert(bufferSize > 0 && "ExtractZipFile: the buffer needs at least one byte");
    std::error_code ec;
    std::filesystem::create_directories(targetDirectory, ec);
    if (ec) {
        Engine::Debug::LogError("ZipUtils: cannot create " + targetDirectory.string() + ": " + ec.message());
        return false;
    }
    bool ok = true;
    bool opened = GetZipFileFromByteArray(bytes, [&](zip_t* archive) {
        std::vector<char> buffer(static_cast<size_t>(bufferSize));
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        // The first failure ends the loop, and files already written stay. Skipped entries leave
        // ok true.
        for (zip_int64_t i = 0; i < count && ok; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
                ok = false;
                Engine::Debug::LogError("ZipUtils: entry " + std::to_string(i) + " cannot be read");
                break;
            }
            const std::string name = stat.name;
            const std::filesystem::path relative = SafeRelativePath(name);
            if (relative.empty()) {
                Engine::Debug::LogWarning("ZipUtils: skipped an entry outside the target directory: " + name);
                continue;
            }
            if (IsSymbolicLink(archive, index)) {
                Engine::Debug::LogWarning("ZipUtils: skipped a symbolic link: " + name);
                continue;
            }
            const std::filesystem::path path = targetDirectory / relative;
            // A directory entry is known by the slash that ends its name.
            if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
                std::filesystem::create_directories(path, ec);
                if (ec) {
                    Engine::Debug::LogError("ZipUtils: cannot create " + path.string() + ": " + ec.message());
                    ok = false;
                }
                continue;
            }
            // Archives often list files without their folders.
            std::filesystem::create_directories(path.parent_path(), ec);
            // A folder that could not be created just above shows up here, as a file that does not
            // open.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!out) {
                Engine::Debug::LogError("ZipUtils: cannot write " + path.string());
                ok = false;
                break;
            }
            // Opening the file has already created it empty, so there is nothing to read.
            if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size == 0) {
                continue;
            }
            std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
            if (!file) {
                Engine::Debug::LogError("ZipUtils: cannot open entry " + name + ": " + zip_strerror(archive));
                ok = false;
                break;
            }
            zip_int64_t read = 0;
            while ((read = zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
                out.write(buffer.data(), read);
                out.flush();
            }
            // A stream that failed once stays failed, so one check after the loop covers all the
            // writes.
            if (read < 0 || !out) {
                Engine::Debug::LogError("ZipUtils: entry " + name + " could not be extracted");
                ok = false;
            }
        }
    });
    return opened && ok;
}

} // namespace _TovikModules
