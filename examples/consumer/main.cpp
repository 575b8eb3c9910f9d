// A game outside the tree using the engine layer and the framework from an installed Tovik:
// stores a value in the settings file of a folder it is given and reads it back.
#include "engine/store/PlayerPrefs.h"
#include "framework/EventList.h"
#include "util/RichTextExtensions.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tovik-consumer DATA_DIR\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "settings.db";
    Engine::PlayerPrefs::Open(file);
    Engine::PlayerPrefs::SetString("last.event", std::string(Tovik::EventList::GamePlay::NEW_GAME));
    if (!Engine::PlayerPrefs::Save()) {
        return 1;
    }
    Engine::PlayerPrefs::Close();
    Engine::PlayerPrefs::Open(file);
    const std::string stored = Engine::PlayerPrefs::GetString("last.event");
    Engine::PlayerPrefs::Close();
    std::cout << Tovik::StringFormatter::Bold(stored).ToString() << "\n";
    return stored == Tovik::EventList::GamePlay::NEW_GAME ? 0 : 1;
}
