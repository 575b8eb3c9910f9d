#pragma once
// Whole-file replacement that a crash or a full disk cannot tear: the bytes go to a temporary file
// beside the target, every write, the flush, the sync and the close are checked, then it is
// renamed over the target. Thread-safe (no shared state).
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// False with the reason in `error` when the file could not be written; the old file then stays
// and no temporary file is left. A target that exists and is not a regular file (a device, a
// folder) is refused and left as it is.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

} // namespace Engine
