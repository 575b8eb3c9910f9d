// The video decoder on generated 1280x720 clips of 900 frames, each against a floor doing the same
// work by hand in the same run:
// - a continuous backward scrub, one step a displayed frame at 60 Hz after playing forward to the
//   middle, on H.264 with groups of 30 and of 250 frames: p99 and worst step, from the ask to the
//   exact frame in hand, and the memory it took;
// - one-frame steps on MJPEG against the average decode of the same clip read straight through;
// - random exact seeks on H.264 against a seek plus the decode from the keyframe before;
// - the main thread's cost to put a decoded picture on screen against handing the same planes
//   straight to SDL_UpdateYUVTexture.
// Every frame landed on is checked by its frame blocks. Figures are medians of interleaved runs.
#include "RatioReporter.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/video/PictureUpload.h"
#include "engine/video/VideoDecoder.h"
#include "tools/ClipWriter.h"
#include "tools/FrameBlocks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

constexpr int FRAMES = 900;
constexpr int MIDDLE = 450;
constexpr int BACK_STEPS = 300;
constexpr auto TICK = std::chrono::microseconds(16667); // 60 Hz
using Clock = std::chrono::steady_clock;

struct Clips {
    std::filesystem::path folder;
    std::string mjpeg;
    std::string gop30;
    std::string gop250;

    Clips() {
        folder = std::filesystem::temp_directory_path() / ("tovik-bench-video-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        mjpeg = Write("mjpeg.mkv", "mjpeg", 1);
        gop30 = Write("h264-gop30.mkv", "h264", 30);
        gop250 = Write("h264-gop250.mkv", "h264", 250);
    }
    ~Clips() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string Write(const std::string& name, const std::string& codec, int gop) {
        Tovik::ClipOptions options;
        options.path = (folder / name).string();
        options.width = 1280;
        options.height = 720;
        options.fps = 30;
        options.frames = FRAMES;
        options.codec = codec;
        options.gop = gop;
        std::string error;
        if (!Tovik::ClipWriter::Write(options, error)) {
            throw std::runtime_error(error);
        }
        return options.path;
    }
};

Clips& TheClips() {
    static Clips clips;
    return clips;
}

std::unique_ptr<Engine::VideoDecoder> Open(const std::string& path) {
    auto decoder = std::make_unique<Engine::VideoDecoder>(path);
    decoder->WaitUntilSettled(std::chrono::seconds(60));
    if (decoder->FrameCount() != FRAMES) {
        throw std::runtime_error("the clip " + path + " does not index");
    }
    return decoder;
}

// Samples of each measurement, one list a run.
std::map<std::string, std::vector<std::vector<double>>> g_Runs;
std::map<std::string, std::vector<double>> g_Figures; // one figure a run
int g_WrongFrames = 0;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[at];
}

double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return values.empty() ? 0 : sum / values.size();
}

// The median over runs of one statistic of each run's samples.
double MedianOfRuns(const std::string& name, double (*statistic)(const std::vector<double>&)) {
    std::vector<double> perRun;
    for (const auto& run : g_Runs[name]) {
        perRun.push_back(statistic(run));
    }
    return Median(perRun);
}

double P90(const std::vector<double>& run) {
    return Percentile(run, 0.9);
}
double P99(const std::vector<double>& run) {
    return Percentile(run, 0.99);
}
double Max(const std::vector<double>& run) {
    return run.empty() ? 0 : *std::max_element(run.begin(), run.end());
}

void Record(benchmark::State& state, const std::string& name, std::vector<double> run) {
    state.counters["p50_ms"] = Percentile(run, 0.5) * 1e3;
    state.counters["p90_ms"] = Percentile(run, 0.9) * 1e3;
    state.counters["max_ms"] = Max(run) * 1e3;
    g_Runs[name].push_back(std::move(run));
}

// Asks for a frame and waits for it; the seconds it took. A wrong or missing frame is counted.
double Land(Engine::VideoDecoder& decoder, std::int64_t target) {
    const auto start = Clock::now();
    decoder.Request(target);
    std::optional<Engine::VideoFrame> frame = decoder.WaitForFrame(target, std::chrono::seconds(30));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!frame || frame->failed ||
        Tovik::FrameBlocks::Read(frame->planes[0], frame->pitches[0], 1, 0, 0, frame->width, frame->height) !=
            target) {
        ++g_WrongFrames;
    }
    if (frame) {
        decoder.Recycle(std::move(*frame));
    }
    return seconds;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The case of a long drag back: play to the middle, then one step back every displayed frame.
void BM_ScrubBackContinuous(benchmark::State& state, const std::string& name, const std::string& path) {
    for (auto _ : state) {
        const double residentBefore = ResidentMegabytes();
        auto decoder = Open(path);
        decoder->SetPlaying(true);
        for (int frame = 0; frame <= MIDDLE; ++frame) {
            Land(*decoder, frame);
        }
        decoder->SetPlaying(false);
        std::vector<double> run;
        auto tick = Clock::now();
        for (int step = 1; step <= BACK_STEPS; ++step) {
            run.push_back(Land(*decoder, MIDDLE - step));
            tick += TICK;
            std::this_thread::sleep_until(tick);
        }
        const auto stats = decoder->Stats();
        g_Figures[name + " cache peak MB"].push_back(static_cast<double>(stats.peakCachedBytes) / (1 << 20));
        g_Figures[name + " resident growth MB"].push_back(ResidentMegabytes() - residentBefore);
        g_Figures[name + " fell behind"].push_back(decoder->FallsBehindScrubbing() ? 1 : 0);
        state.SetIterationTime(P99(run));
        Record(state, name, std::move(run));
    }
}

std::mt19937& Random() {
    static std::mt19937 random(2024);
    return random;
}

// Short drags from random places on an all-intra clip, one step a displayed frame, either way.
void BM_ScrubStep(benchmark::State& state) {
    // One decoder a run, so no more than one holds its cache at a time.
    std::unique_ptr<Engine::VideoDecoder> decoder = Open(TheClips().mjpeg);
    std::uniform_int_distribution<int> pick(20, FRAMES - 21);
    for (auto _ : state) {
        std::vector<double> run;
        for (int drag = 0; drag < 20; ++drag) {
            const int from = pick(Random());
            const int direction = drag % 2 ? 1 : -1;
            Land(*decoder, from);
            auto tick = Clock::now();
            for (int step = 1; step <= 10; ++step) {
                tick += TICK;
                std::this_thread::sleep_until(tick);
                run.push_back(Land(*decoder, from + direction * step));
            }
        }
        state.SetIterationTime(P90(run));
        Record(state, "ScrubStep MJPEG", std::move(run));
    }
}

// An opened one-thread decoder of the clip's video, and the clip's frames in presentation order.
struct RawClip {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::int64_t> times; // pts of each frame
    std::vector<bool> keys;

    explicit RawClip(const std::string& path) {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            throw std::runtime_error("cannot open " + path);
        }
        const AVCodecParameters* parameters = format->streams[0]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, parameters);
        codec->thread_count = 1;
        avcodec_open2(codec, decoder, nullptr);
        std::vector<std::pair<std::int64_t, bool>> packets;
        while (av_read_frame(format, packet) >= 0) {
            packets.emplace_back(packet->pts, (packet->flags & AV_PKT_FLAG_KEY) != 0);
            av_packet_unref(packet);
        }
        std::sort(packets.begin(), packets.end());
        for (const auto& [time, key] : packets) {
            times.push_back(time);
            keys.push_back(key);
        }
        av_seek_frame(format, 0, times.front(), AVSEEK_FLAG_BACKWARD);
    }
    ~RawClip() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Seeks to the keyframe at or before `target` and decodes up to it; false if it never came.
    bool DecodeTo(int target) {
        int key = target;
        while (key > 0 && !keys[static_cast<std::size_t>(key)]) {
            --key;
        }
        avcodec_flush_buffers(codec);
        av_seek_frame(format, 0, times[static_cast<std::size_t>(key)], AVSEEK_FLAG_BACKWARD);
        for (;;) {
            while (avcodec_receive_frame(codec, frame) == 0) {
                const bool found = frame->best_effort_timestamp == times[static_cast<std::size_t>(target)];
                av_frame_unref(frame);
                if (found) {
                    return true;
                }
            }
            if (av_read_frame(format, packet) < 0) {
                return false;
            }
            avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

// The floor of a step: the clip decoded straight through, the average time a frame.
void BM_FloorDecode(benchmark::State& state) {
    for (auto _ : state) {
        RawClip clip(TheClips().mjpeg);
        int decoded = 0;
        const auto start = Clock::now();
        while (av_read_frame(clip.format, clip.packet) >= 0) {
            avcodec_send_packet(clip.codec, clip.packet);
            av_packet_unref(clip.packet);
            while (avcodec_receive_frame(clip.codec, clip.frame) == 0) {
                ++decoded;
                av_frame_unref(clip.frame);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_WrongFrames += decoded == FRAMES ? 0 : 1;
        const double average = seconds / std::max(1, decoded);
        state.SetIterationTime(average);
        Record(state, "FloorDecode MJPEG", {average});
    }
}

// The same random targets for the seeks and their floor, run by run.
std::vector<int> SeekTargets(int run) {
    std::mt19937 random(7 + run);
    std::uniform_int_distribution<int> pick(0, FRAMES - 1);
    std::vector<int> targets(40);
    for (int& target : targets) {
        target = pick(random);
    }
    return targets;
}

void BM_RandomSeek(benchmark::State& state) {
    std::unique_ptr<Engine::VideoDecoder> decoder = Open(TheClips().gop30);
    static int runs = 0;
    for (auto _ : state) {
        std::vector<double> run;
        for (int target : SeekTargets(runs++)) {
            run.push_back(Land(*decoder, target));
        }
        state.SetIterationTime(P90(run));
        Record(state, "RandomSeek H264", std::move(run));
    }
}

void BM_KeyframeFloor(benchmark::State& state) {
    static RawClip clip(TheClips().gop30);
    static int runs = 0;
    for (auto _ : state) {
        std::vector<double> run;
        for (int target : SeekTargets(runs++)) {
            const auto start = Clock::now();
            g_WrongFrames += clip.DecodeTo(target) ? 0 : 1;
            run.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        state.SetIterationTime(P90(run));
        Record(state, "KeyframeFloor H264", std::move(run));
    }
}

// A new picture onto the screen from the main thread: take it from the decoder, upload it, hand
// it back; against SDL_UpdateYUVTexture given the same planes, turn about.
void BM_FrameCpu(benchmark::State& state) {
    std::string error;
    static std::unique_ptr<Engine::SdlRenderer> renderer = Engine::SdlRenderer::Offscreen(1280, 720, error);
    // The 30 frames it cycles through fit a small cache.
    Engine::VideoDecoderOptions options;
    options.cacheBytes = std::size_t(64) << 20;
    auto decoder = std::make_unique<Engine::VideoDecoder>(TheClips().gop30, options);
    decoder->WaitUntilSettled(std::chrono::seconds(60));
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const Engine::TextureHandle texture = renderer->CreatePlanarTexture(1280, 720);
    SDL_Texture* native = renderer->NativeTexture(texture);
    for (int frame = 0; frame < 30; ++frame) {
        Land(*decoder, frame);
    }
    decoder->Request(0);
    std::optional<Engine::VideoFrame> held = decoder->WaitForFrame(0, std::chrono::seconds(30));
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> floor;
        for (int i = 0; i < 200; ++i) {
            const auto delivered = decoder->Stats().delivered;
            decoder->Request(1 + i % 29);
            while (decoder->Stats().delivered == delivered) {
                std::this_thread::yield();
            }
            auto start = Clock::now();
            std::optional<Engine::VideoFrame> picture = decoder->TakeFrame();
            if (!picture || !Engine::UploadPicture(*renderer, texture, *picture)) {
                ++g_WrongFrames;
            }
            if (picture) {
                decoder->Recycle(std::move(*picture));
            }
            ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());

            start = Clock::now();
            SDL_UpdateYUVTexture(native, nullptr, held->planes[0], held->pitches[0], held->planes[1],
                                 held->pitches[1], held->planes[2], held->pitches[2]);
            floor.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        state.SetIterationTime(Median(ours));
        g_Figures["FrameCpu"].push_back(Median(ours));
        g_Figures["UploadFloor"].push_back(Median(floor));
    }
    decoder->Recycle(std::move(*held));
    renderer->DestroyTexture(texture);
}

void Register() {
    auto manual = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    manual(benchmark::RegisterBenchmark("BM_ScrubBackContinuous/H264-GOP30", BM_ScrubBackContinuous,
                                        "ScrubBackContinuous H264-GOP30", TheClips().gop30));
    manual(benchmark::RegisterBenchmark("BM_ScrubBackContinuous/H264-GOP250", BM_ScrubBackContinuous,
                                        "ScrubBackContinuous H264-GOP250", TheClips().gop250));
    manual(benchmark::RegisterBenchmark("BM_ScrubStep/MJPEG", BM_ScrubStep));
    manual(benchmark::RegisterBenchmark("BM_FloorDecode/MJPEG", BM_FloorDecode));
    manual(benchmark::RegisterBenchmark("BM_RandomSeek/H264", BM_RandomSeek));
    manual(benchmark::RegisterBenchmark("BM_KeyframeFloor/H264", BM_KeyframeFloor));
    manual(benchmark::RegisterBenchmark("BM_FrameCpu", BM_FrameCpu));
}

void PrintRatio(const char* label, double numerator, double denominator) {
    if (numerator > 0 && denominator > 0) {
        std::printf("%s: %.3f\n", label, numerator / denominator);
    }
}

void PrintFigures(const RatioReporter&) {
    for (const auto& [name, runs] : g_Runs) {
        std::vector<double> pooled;
        for (const auto& run : runs) {
            pooled.insert(pooled.end(), run.begin(), run.end());
        }
        std::printf("%s: p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms (%zu samples, %zu runs)\n",
                    name.c_str(), Percentile(pooled, 0.5) * 1e3, Percentile(pooled, 0.9) * 1e3,
                    Percentile(pooled, 0.99) * 1e3, Max(pooled) * 1e3, pooled.size(), runs.size());
    }
    for (const char* gop : {"H264-GOP30", "H264-GOP250"}) {
        const std::string name = std::string("ScrubBackContinuous ") + gop;
        if (g_Runs.count(name)) {
            std::printf("%s p99 ms: %.3f\n", name.c_str(), MedianOfRuns(name, P99) * 1e3);
            std::printf("%s max ms: %.3f\n", name.c_str(), MedianOfRuns(name, Max) * 1e3);
            std::printf("%s cache peak MB: %.1f\n", name.c_str(), Median(g_Figures[name + " cache peak MB"]));
            std::printf("%s resident growth MB: %.1f\n", name.c_str(),
                        Median(g_Figures[name + " resident growth MB"]));
            std::printf("%s runs that fell behind: %.0f\n", name.c_str(),
                        Mean(g_Figures[name + " fell behind"]) * g_Figures[name + " fell behind"].size());
        }
    }
    PrintRatio("ScrubStep/FloorDecode MJPEG p90", MedianOfRuns("ScrubStep MJPEG", P90),
               MedianOfRuns("FloorDecode MJPEG", Mean));
    PrintRatio("RandomSeek/KeyframeFloor H264 p90", MedianOfRuns("RandomSeek H264", P90),
               MedianOfRuns("KeyframeFloor H264", P90));
    PrintRatio("FrameCpu/UploadFloor", Median(g_Figures["FrameCpu"]), Median(g_Figures["UploadFloor"]));
    if (!g_Figures["FrameCpu"].empty()) {
        std::printf("FrameCpu us: %.1f, UploadFloor us: %.1f\n", Median(g_Figures["FrameCpu"]) * 1e6,
                    Median(g_Figures["UploadFloor"]) * 1e6);
    }
    std::printf("WrongFrames: %d\n", g_WrongFrames);
}

} // namespace

int main(int argc, char** argv) {
    // Whole runs repeated and interleaved; each run is one measurement of many samples.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        chosen = chosen || std::string(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!chosen) {
        args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    }
    args.push_back(nullptr);
    TheClips();
    Register();
    return RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), PrintFigures);
}
