#include "engine/sdl/GameRunner.h"

#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/play/HostLoop.h"
#include "engine/play/LaunchOptions.h"
#include "engine/audio/WavAudioSink.h"
#include "engine/sdl/SdlAudioSink.h"
#include "engine/play/PlayHost.h"
#include "engine/play/PlayScript.h"
#include "engine/play/PlayScriptRunner.h"
#include "engine/core/QuitSignal.h"
#include "engine/scene/SceneFields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/core/CommandLine.h"
#include "engine/replay/Replay.h"
#include "engine/replay/ReplayRun.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/sdl/Backend.h"
#include "engine/sdl/SdlGraphics.h"

#include <fstream>
#include <sstream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace Engine {
namespace {

// How many of a development build's own recordings the data folder keeps.
const bool s_ReplayRules = BuildSettings::Declare("replay.keep_runs", SettingRule::WholeNumber(0, 1000));

// A replay's data folder: fresh, private and gone afterwards, so nothing on disk is read or kept.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ec);
        }
    }
};

// Nothing the run saves could be kept in a folder it cannot write: say so before playing.
bool DataFolderWritable(const std::filesystem::path& dir, std::string& reason) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    const auto probe = dir / (".write-check-" + std::to_string(::getpid()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out || !(out << 'x') || !out.flush()) {
            reason = "a file cannot be created in it";
            return false;
        }
    }
    std::filesystem::remove(probe, ec);
    return true;
}

} // namespace

int GameRunner::Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err, const std::function<void()>& registerComponents) {
    TitleInfo title;
    title.registerComponents = registerComponents;
    return Run(program, args, out, err, title);
}

int GameRunner::Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err, const TitleInfo& title) {
    LaunchOptions options;
    try {
        options = LaunchOptions::Parse(args, program);
    } catch (const std::invalid_argument& e) {
        return CommandLine::UsageError(program, e.what(), err);
    }
    if (options.help || options.version) {
        out << (options.help ? LaunchOptions::Usage(program) : LaunchOptions::Version(program, title.version) + "\n");
        return 0;
    }
    Application::SetTitleName(title.name);
    if (options.realClock && options.script.empty()) {
        return CommandLine::UsageError(program, "--real-clock: it times a --script; give one", err);
    }
    const bool replaying = !options.replay.empty();
    std::unique_ptr<ReplaySession> replay;
    if (replaying) {
        try {
            replay = ReplaySession::Play(options.replay);
        } catch (const std::runtime_error& e) {
            err << program << ": " << e.what() << "\n";
            return 1;
        }
        options.headless = true;
    }

    // A play script is checked whole before anything runs.
    std::optional<PlayScript> script;
    if (!options.script.empty()) {
        try {
            script = PlayScript::Load(options.script);
        } catch (const PlayScriptError& e) {
            err << program << ": " << e.what() << "\n";
            return 2;
        }
    }

    Context context;
    // Every line of the run, whatever the filter; the handler goes before the file does.
    std::ofstream logFile;
    struct LogHandler {
        int id = 0;
        ~LogHandler() {
            if (id) {
                Debug::RemoveMessageHandler(id);
            }
        }
    } logHandler;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::binary | std::ios::trunc);
        if (!logFile) {
            err << program << ": --log: cannot write " << options.logFile.string() << "\n";
            return 1;
        }
        logHandler.id =
            Debug::AddUnfilteredHandler([&logFile](std::string_view message, std::string_view, LogType type) {
                logFile << '[' << Debug::TypeName(type) << "] " << message << '\n';
                logFile.flush();
            });
    }
    // Without its own assets a title has no scene and no salts: nothing it could run.
    if (!Assets::Found()) {
        err << program << ": no assets found (looked in " << Assets::Root().string()
            << "; install the title's assets there or set TOVIK_ASSETS_DIR)\n";
        return 1;
    }
    // The defaults file is taken whole before any setting is looked at.
    try {
        BuildSettings::LoadDefaults();
    } catch (const BuildSettingsError& e) {
        err << program << ": " << e.what() << "\n";
        return 1;
    }
    for (const auto& [key, value] : options.settings) {
        if (!BuildSettings::IsKnown(key)) {
            return CommandLine::UsageError(program,
                                           "--set: unknown setting '" + key +
                                               "' (the settings are the keys of the framework's defaults and of " +
                                               BuildSettings::DefaultsFile().string() + ")",
                                           err);
        }
    }
    options.Apply();
    ScratchFolder scratch;
    if (replay) {
        if (scratch.path.empty()) {
            err << program << ": --replay: no scratch folder for the run's files\n";
            return 1;
        }
        Application::SetPersistentDataPath(scratch.path);
        options.scene = ReplayRun::ApplyFacts(replay->GetFacts());
    }
    // Every setting the run may read is checked now: a value it cannot use stops the start here,
    // not in a lookup half-way through a frame.
    if (const int code = BuildSettings::CheckForStart(err, program); code != 0) {
        return code;
    }
    std::string reason;
    if (!DataFolderWritable(Application::PersistentDataPath(), reason)) {
        err << program << ": the data folder " << Application::PersistentDataPath().string()
            << " cannot be written (" << reason << "): nothing could be saved\n";
        return 1;
    }
    QuitSignal::Install();

    // A development build records every run unless told where.
    if (options.recordReplay.empty() && !replay && Application::IsEditor()) {
        options.recordReplay =
            ReplayRun::DevelopmentRecording(std::stoi("0" + BuildSettings::GetOr("replay.keep_runs", "0")));
    }

    bool scriptShoots = false;
    if (script) {
        for (const PlayCommand& command : script->Commands()) {
            scriptShoots = scriptShoots || command.verb == PlayCommand::Verb::Screenshot;
        }
    }
    const bool wantPixels = !options.screenshot.empty() || !options.screenshotsAt.empty() || scriptShoots;
    BackendKind kind = BackendKind::Auto;
    if (options.headless) {
        kind = wantPixels ? BackendKind::Offscreen : BackendKind::Null;
    }
    Backend backend = Backend::Open(kind, wantPixels, options.size ? options.size->first : 0,
                                    options.size ? options.size->second : 0);
    InstallSdlGraphics();
    if (!backend.windowError.empty()) {
        Debug::LogWarning("No window (" + backend.windowError + "): running headless");
    }

    // Sound: a WAV file when asked for, the audio device with a window, else nowhere (the mixer
    // runs all the same, so its clock does).
    std::unique_ptr<IAudioSink> audio;
    if (!options.audioOut.empty()) {
        std::string error;
        audio = WavAudioSink::Create(options.audioOut, error);
        if (!audio) {
            err << program << ": --audio-out: " << error << "\n";
            return 1;
        }
    } else if (backend.windowed) {
        std::string error;
        audio = SdlAudioSink::Open(error);
        if (!audio) {
            Debug::LogWarning("No sound (" + error + ")");
        }
    }
    World::Get().Audio().SetSink(audio.get());

    HostOptions host;
    // A headless run with a frame limit steps a fixed clock: repeatable and as fast as can be.
    // Headless runs on the real clock pace too, so an open-ended run does not spin a core.
    host.steppedClock = !backend.windowed && options.frames > 0;
    host.pace = !host.steppedClock;
    host.frameLimit = options.frames;
    host.screenshotsAt = options.screenshotsAt;
    if (script) {
        // A script plays on the manual clock, frame after frame, as fast as it can; on the real
        // clock its frames are paced, so its waits take the time they say.
        host.steppedClock = !options.realClock;
        host.pace = options.realClock;
        host.frameLimit = 0;
    }
    double replayStep = 1.0 / FramePacer::FrameRate();
    if (replay) {
        host.steppedClock = ReplayRun::Fact(replay->GetFacts(), "clock") == "stepped";
        host.pace = false;
        host.frameLimit = 0;
        // A step the file gets wrong keeps the target rate's: the readings come from the file anyway.
        std::istringstream stepText(ReplayRun::Fact(replay->GetFacts(), "step"));
        double step = 0;
        if (stepText >> step && step > 0 && step < 1) {
            replayStep = step;
        }
    }
    const std::filesystem::path scene = options.ResolveScene();
    if (replay) {
        if (std::string problem = ReplayRun::CheckIdentities(*replay, scene); !problem.empty()) {
            err << program << ": replay " << options.replay.string() << " refused: " << problem << "\n";
            return 1;
        }
        // The stored settings the recording started from, in memory only.
        ReplaySession::LoadStore(replay->StartStore());
    } else if (!options.recordReplay.empty()) {
        try {
            replay = ReplaySession::Record(options.recordReplay);
        } catch (const std::runtime_error& e) {
            err << program << ": " << e.what() << "\n";
            return 1;
        }
        ReplayRun::NoteIdentities(*replay, scene);
        const double step = host.stepSeconds > 0 ? host.stepSeconds : 1.0 / FramePacer::FrameRate();
        replay->SetFacts(ReplayRun::Facts(options, host.steppedClock, step));
        replay->SetStartStore(ReplaySession::StoredNow());
    }
    HostLoop loop(host);
    loop.SetBackend(backend.platform.get(), backend.renderer.get());

    if (title.registerComponents) {
        title.registerComponents();
    }
    // Beside the scene's loading. Its worker holds the loader's lock while it maps the library:
    // after the registrations, whose own workers (the secure store's key derivation) start first.
    PreloadSdlText();
    SceneManager::SetBuildScenes({scene});
    int code = 0;
    try {
        SceneLoader::LoadFile(scene, 0);
        if (replay) {
            // The clips noted their identities as they opened.
            if (const std::string& problem = replay->Refusal(); !problem.empty()) {
                err << program << ": replay " << options.replay.string() << " refused: " << problem << "\n";
                World::Get().Shutdown();
                return 1;
            }
        }
        if (replaying) {
            // The recording's frames, to its last or to the first that differs.
            while (!World::Get().IsQuitting() && replay->Frame() < replay->RecordedFrames() &&
                   replay->Divergence().empty()) {
                loop.Step(replayStep);
            }
            for (const auto& failure : loop.ScreenshotFailures()) {
                err << program << ": " << failure << "\n";
                code = 1;
            }
        } else if (script) {
            const double frame = 1.0 / FramePacer::FrameRate();
            const bool paced = options.realClock;
            PlayHost play(
                [&loop, frame, paced] {
                    loop.Step(frame);
                    if (paced) {
                        loop.Pace();
                    }
                },
                frame,
                          [&backend](const std::filesystem::path& file, std::string& error) {
                              return backend.renderer->SaveScreenshot(file, error);
                          });
            std::string message;
            code = PlayScriptRunner(play).Run(*script, message);
            if (code != PlayScriptRunner::DONE) {
                err << program << ": " << message << "\n";
            }
            // The end of the script ends the run as a quit does.
            if (!World::Get().IsQuitting()) {
                World::Get().PostQuit();
                loop.Step(frame);
            }
            for (const auto& failure : loop.ScreenshotFailures()) {
                err << program << ": " << failure << "\n";
                code = code == 0 ? 1 : code;
            }
        } else {
            code = loop.Run(err);
        }
    } catch (const SceneLoadError& e) {
        err << e.what() << "\n";
        code = 1;
    }
    if (code == 0 && !options.screenshot.empty()) {
        std::string error;
        if (!backend.renderer->SaveScreenshot(options.screenshot, error)) {
            err << program << ": screenshot " << options.screenshot.string() << " not written: " << error
                << "\n";
            code = 1;
        }
    }
    // Torn down while the back ends live: an OnDestroy may still release a texture.
    World::Get().Shutdown();
    World::Get().Audio().SetSink(nullptr);
    if (replay) {
        const int64_t frames = replay->Frame();
        const std::string outcome = replay->Finish(ReplaySession::StoredNow());
        if (replaying) {
            if (!outcome.empty()) {
                err << program << ": " << outcome << "\n";
                code = code == 0 ? 4 : code;
            } else {
                out << "replay: " << frames << " frames as recorded; the same stored values at the end\n";
            }
        }
    }
    Debug::Flush();
    return code;
}

} // namespace Engine
