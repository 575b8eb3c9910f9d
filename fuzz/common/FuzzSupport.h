#pragma once
// What the fuzz entry points share: a failed property aborts (libFuzzer keeps the input), and
// readers that take only a path get the bytes through one scratch file per process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace FuzzSupport {

inline void Check(bool ok, std::string_view what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
        std::abort();
    }
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A file named `name` in a folder of this process's own, rewritten with each input and removed
// at exit.
class ScratchFile {
public:
    explicit ScratchFile(std::string_view name)
        : m_Dir(std::filesystem::temp_directory_path() / ("tovik-fuzz-" + std::to_string(::getpid()))),
          m_Path(m_Dir / name) {
        std::filesystem::create_directories(m_Dir);
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Write(const uint8_t* data, size_t size) {
        std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        Check(out.good(), "the scratch file could not be written");
        return m_Path;
    }

private:
    std::filesystem::path m_Dir;
    std::filesystem::path m_Path;
};

} // namespace FuzzSupport
