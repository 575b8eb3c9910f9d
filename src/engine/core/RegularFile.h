#pragma once
// Whole-file reads of files that outside input names (a setting, a flag): only a regular file,
// and only up to a cap, so a device, a pipe or a huge file cannot hang or exhaust the run.
// Thread-safe (no shared state).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

constexpr uintmax_t KIB = 1024;
constexpr uintmax_t MIB = 1024 * KIB;

// The file's bytes; nothing, with the reason in `error` ("not a regular file", "larger than
// 64 MiB", the system's reason), when it is missing, not a regular file, over `maxBytes` or
// cannot be read to its end.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, uintmax_t maxBytes,
                                           std::string& error);

// What ReadRegularFile would refuse, told without reading the whole file where its size is
// known (a check before the start need not read a font it may never use).
bool CheckRegularFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& error);

// "64 MiB", "1 KiB", "300 bytes": a cap as people read it.
std::string ByteSizeText(uintmax_t bytes);

} // namespace Engine
