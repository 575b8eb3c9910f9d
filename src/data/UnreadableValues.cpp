/*
 * Saves stored text to a file of its own, written under a temporary name first so that the final
 * name appears once the text is written.
 */
#include "data/UnreadableValues.h"

#include "data/Crypto.h"
#include "engine/store/PlayerPrefs.h"

#include <fstream>

namespace Tovik {

std::filesystem::path UnreadableValues::Folder() {
    return Engine::PlayerPrefs::Path().parent_path() / "unreadable-values";
}

std::filesystem::path UnreadableValues::Keep(std::string_view storedKey, std::string_view rawText) {
    std::error_code ec;
    std::filesystem::path folder = Folder();
    std::filesystem::create_directories(folder, ec);
    // Stored key names may hold any character; the file is named by digests.
    std::filesystem::path file =
        folder / (Crypto::Md5Hex(storedKey) + "-" + Crypto::Md5Hex(rawText) + ".txt");
    // The name holds the digests of key and text, so a value that fails again on each start adds
    // no further file.
    if (std::filesystem::exists(file, ec)) {
        return file;
    }
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << "key: " << storedKey << "\n" << rawText;
        if (!out.flush()) {
            return {};
        }
    }
    // The inner block has closed the stream by now, as some platforms refuse to rename an open
    // file.
    std::filesystem::rename(partial, file, ec);
    return ec ? std::filesystem::path() : file;
}

} // namespace Tovik
