#pragma once
// Keeps the raw stored text of a value that could not be read, so the next write of the key
// does not lose it: one file per distinct text in "unreadable-values/" beside the settings file.
#include <filesystem>
#include <string_view>

namespace Tovik {

class UnreadableValues {
public:
    // Writes the text once (a file that already holds it is left alone) and answers its path;
    // an empty path when it could not be written.
    static std::filesystem::path Keep(std::string_view storedKey, std::string_view rawText);
    static std::filesystem::path Folder();
};

} // namespace Tovik
