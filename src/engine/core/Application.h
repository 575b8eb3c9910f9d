#pragma once
// Facts about the running application, and the two ways it ends.
#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

enum class RuntimePlatform { Desktop, Android, IPhonePlayer };

struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 320.0f;
    // Safe area in pixels: x, y, width, height.
    float safeX = 0, safeY = 0, safeWidth = 1080, safeHeight = 1920;
};

class Application {
public:
    // Development mode: the framework's "inside the development editor".
    static bool IsEditor();
    static void SetEditor(bool editor);

    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool IsMobilePlatform();
    static std::string_view PlatformName(RuntimePlatform platform);

    static const std::string& ProductName();
    static const std::string& Version();
    static const std::string& Identifier();
    static const std::string& DeviceModel();
    static const std::string& OperatingSystem();

    // The running title's name: its data folder ($XDG_DATA_HOME/<name>) and its installed assets
    // (<prefix>/share/<name>/assets) are named after it. Process-wide, "tovik" unless a title's
    // main sets its own before the run.
    static const std::string& TitleName();
    static void SetTitleName(std::string name);

    // Created on first use; defaults to $XDG_DATA_HOME/<title name> (or ~/.local/share/<title name>).
    static const std::filesystem::path& PersistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);

    static const ScreenInfo& Screen();
    static void SetScreen(const ScreenInfo& screen);

    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Hands the address to the desktop's opener without a shell; recorded for tests.
    static void OpenURL(const std::string& url);
    static const std::string& LastOpenedURL();

    // Quit asks the main loop to end after the current frame, with the quit callbacks.
    static void Quit();
    static bool IsQuitRequested();
    static void ClearQuitRequest();

    // Ends the process now (after flushing the log), with no quit callbacks.
    // Tests install a handler that records the request instead.
    [[noreturn]] static void StopAtOnce(int exitCode);
    static void SetStopHandler(std::function<void(int)> handler);

    // Back to the defaults (tests call this between cases).
    static void Reset();
};

} // namespace Engine
