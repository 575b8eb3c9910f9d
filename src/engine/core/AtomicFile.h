#pragma once
// Whole-file replacement that a crash cannot tear: the text goes to a temporary file beside the
// target, is synced, then renamed over it. Thread-safe (no shared state).
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// False with the reason in `error` when the file could not be written; the old file then stays.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string& error);

} // namespace Engine
