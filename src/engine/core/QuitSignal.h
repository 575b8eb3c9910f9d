#pragma once
// SIGINT and SIGTERM become a quit request the back end posts to the world, so an interrupted
// run still gets its quit callbacks. A second signal ends the process the usual way.
namespace Engine {

class QuitSignal {
public:
    static void Install();
    static bool Raised();
    static void Clear();
};

} // namespace Engine
