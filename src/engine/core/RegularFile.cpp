/*
 * Opens a file, checks the open descriptor rather than the path, and reads no more than a byte cap
 * allows. ReadRegularFile returns the bytes, while CheckRegularFile tries to settle the same
 * question with one byte and falls back on the full read when the reported size cannot decide it.
 * Both report a failure through `error` and leave it untouched on success. ByteSizeText words the
 * cap for the message.
 */
#include "engine/core/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

// Only exact multiples get a larger unit, so no digits are lost: 1048576 gives "1 MiB", 1536 stays
// "1536 bytes".
std::string ByteSizeText(uintmax_t bytes) {
    if (bytes >= MIB && bytes % MIB == 0) {
        return std::to_string(bytes / MIB) + " MiB";
    }
    if (bytes >= KIB && bytes % KIB == 0) {
        return std::to_string(bytes / KIB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, uintmax_t maxBytes,
                                           std::string& error) {
    // Non-blocking, so a FIFO put in the file's place cannot stall the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        error = "larger than " + ByteSizeText(maxBytes);
        return std::nullopt;
    };
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        return tooLarge();
    }
    // The size told is a hint only (files under /proc tell 0): read to the end, one byte past the cap.
    std::string text;
    text.resize(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096));
    size_t done = 0;
    for (;;) {
        // A full buffer does not prove the end was reached: a file of 100 bytes fills its 100,
        // grows, and ends only when the next read gives 0. Growth also keeps the read length above
        // zero, as a zero-length read would look like the end.
        if (done == text.size()) {
            if (done > maxBytes) {
                return tooLarge();
            }
            text.resize(static_cast<size_t>(std::min<uintmax_t>(maxBytes + 1, text.size() * 2 + 4096)));
        }
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    // A small cap can be passed without filling the buffer: with a cap of 1000 and a reported size
    // of 0, 2000 bytes fit in the first 4096.
    if (done > maxBytes) {
        return tooLarge();
    }
    text.resize(done);
    return text;
}

bool CheckRegularFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<uintmax_t>(st.st_size) > maxBytes) {
        // Refused, or a size that tells nothing (files under /proc tell 0): as the read says.
        return ReadRegularFile(file, maxBytes, error).has_value();
    }
    // One byte shows that reading works, not just opening. A result of 0 also passes, as for a
    // file emptied since fstat.
    char first = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &first, 1);
        if (got >= 0) {
            return true;
        }
        if (errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
    }
}

} // namespace Engine
