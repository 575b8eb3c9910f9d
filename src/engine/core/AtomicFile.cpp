#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Engine {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string& error) {
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              ::fsync(::fileno(f)) == 0;
    const int writeErrno = errno;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        if (ec) {
            error = "cannot replace " + file.string() + ": " + ec.message();
            ok = false;
        }
    } else {
        error = "cannot write " + temp.string() + ": " + std::strerror(writeErrno);
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

} // namespace Engine
