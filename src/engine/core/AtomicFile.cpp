/*
 * Writes the bytes to a sibling temporary file, forces them to disk and renames it over the
 * target, so a reader finds the old content or the new, not a mix.
 */
#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Engine {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    std::error_code ec;
    // Renaming over a device or a link to one would replace the node, not write to it.
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = file.string() + " exists and is not a regular file: it is left as it is";
        return false;
    }
    std::filesystem::path temp = file;
    // Beside the target, so the rename stays on one file system; process 42 writing a.json uses
    // a.json.tmp-42.
    temp += ".tmp-" + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    // Cleared so that a failure which sets no errno is reported as EIO below, not as a stale
    // error.
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              ::fsync(::fileno(f)) == 0;
    int failure = ok ? 0 : errno;
    // Closes even after a failed write, but keeps the first error when there was one.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        if (ec) {
            error = "cannot replace " + file.string() + ": " + ec.message();
            ok = false;
        }
    } else {
        error = "cannot write " + temp.string() + ": " + std::strerror(failure != 0 ? failure : EIO);
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

} // namespace Engine
