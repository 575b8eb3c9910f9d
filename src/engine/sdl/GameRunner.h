#pragma once
// The game's run from its command line, for a thin main: parse the flags, make the engine
// context, pick the back ends, load the scene and run the host loop until quit or the frame
// limit. Exit codes: 0 done, 1 no assets found / the scene did not load / the data folder cannot be written / the
// screenshot was not written / the build settings file or a setting from it or the environment
// cannot be used, 2 a bad command line (the usage is printed; a --set value that cannot be used
// is named without it). Main thread only.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Engine {

// What makes one title's run its own.
struct TitleInfo {
    // Its data folder ($XDG_DATA_HOME/<name>) and installed assets (share/<name>/assets).
    std::string name = "tovik";
    // Printed by --version before Tovik's; empty: Tovik's alone.
    std::string version;
    // Names the component classes its scene files may use (the layers above).
    std::function<void()> registerComponents;
};

class GameRunner {
public:
    static int Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const TitleInfo& title);
    // The "tovik" title with these components.
    static int Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const std::function<void()>& registerComponents);
};

} // namespace Engine
