#pragma once
// Zip archives held in memory: opened for a caller, or extracted into a directory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <vector>
#include <zip.h>

namespace _TovikModules {

class ZipUtils {
public:
    // Opens the bytes as an archive, calls action with it, then releases it. False, with an error
    // line, when the bytes are no archive (action is not called then).
    static bool GetZipFileFromByteArray(const std::vector<uint8_t>& bytes,
                                        const std::function<void(zip_t*)>& action);

    // The stream to its end, read in chunks of 16384 bytes.
    static std::vector<uint8_t> ReadFully(std::istream& stream);

    // Every entry in archive order: directories created, files written through a buffer of bufferSize
    // bytes. An entry whose path would land outside the target directory, and a symbolic link, are
    // skipped with a warning. False when the archive cannot be read or a file cannot be written.
    static bool ExtractZipFile(const std::vector<uint8_t>& bytes,
                               const std::filesystem::path& targetDirectory, int bufferSize);
};

} // namespace _TovikModules
