// Seek-to-frame latency while scrubbing, against decoding one intra frame with a reused decoder
// (the floor), on generated 1280x720 clips: MJPEG (every frame a keyframe) and H.264 with a
// 30-frame keyframe interval and B-frames. The decoder runs its one decode thread; each timed
// step is from the ask to the exact frame's RGBA picture in hand, and the floor converts its
// picture to RGBA too. Every frame landed on is checked by its frame blocks.
#include "RatioReporter.h"
#include "engine/video/VideoDecoder.h"
#include "tools/ClipWriter.h"
#include "tools/FrameBlocks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

constexpr int FRAMES = 300;
constexpr int ITERATIONS = 30;
using Clock = std::chrono::steady_clock;

struct Clips {
    std::filesystem::path folder;
    std::string mjpeg;
    std::string h264;

    Clips() {
        folder = std::filesystem::temp_directory_path() / ("tovik-bench-video-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        mjpeg = Write("mjpeg.avi", "mjpeg");
        h264 = Write("h264.mkv", "h264");
    }
    ~Clips() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string Write(const std::string& name, const std::string& codec) {
        Tovik::ClipOptions options;
        options.path = (folder / name).string();
        options.width = 1280;
        options.height = 720;
        options.fps = 30;
        options.frames = FRAMES;
        options.codec = codec;
        options.gop = 30;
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

const std::string& PathOf(const std::string& codec) {
    return codec == "MJPEG" ? TheClips().mjpeg : TheClips().h264;
}

Engine::VideoDecoder& DecoderOf(const std::string& codec) {
    static std::map<std::string, std::unique_ptr<Engine::VideoDecoder>> decoders;
    auto& decoder = decoders[codec];
    if (!decoder) {
        decoder = std::make_unique<Engine::VideoDecoder>(PathOf(codec));
        decoder->WaitUntilSettled(std::chrono::seconds(60));
        if (decoder->FrameCount() != FRAMES) {
            throw std::runtime_error("the clip " + PathOf(codec) + " does not index");
        }
    }
    return *decoder;
}

// Every sample of a benchmark, pooled over its interleaved repetitions.
std::map<std::string, std::vector<double>> g_Samples;
int g_WrongFrames = 0;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[at];
}

void Record(benchmark::State& state, const std::string& name, const std::vector<double>& run) {
    auto& pooled = g_Samples[name];
    pooled.insert(pooled.end(), run.begin(), run.end());
    state.counters["p50_ms"] = Percentile(run, 0.5) * 1e3;
    state.counters["p90_ms"] = Percentile(run, 0.9) * 1e3;
}

// Asks for a frame and waits for it; the seconds it took. A wrong or missing frame is counted.
double Land(Engine::VideoDecoder& decoder, std::int64_t target) {
    const auto start = Clock::now();
    decoder.Request(target);
    std::optional<Engine::VideoFrame> frame = decoder.WaitForFrame(target, std::chrono::seconds(30));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!frame || frame->failed ||
        Tovik::FrameBlocks::Read(frame->pixels.data(), frame->stride, 4, 0, 0, frame->width, frame->height) !=
            target) {
        ++g_WrongFrames;
    }
    if (frame) {
        decoder.Recycle(std::move(*frame));
    }
    return seconds;
}

std::mt19937& Random() {
    static std::mt19937 random(2024);
    return random;
}

void BM_ScrubStep(benchmark::State& state, const std::string& codec, int step) {
    Engine::VideoDecoder& decoder = DecoderOf(codec);
    std::uniform_int_distribution<int> pick(1, FRAMES - 2);
    std::vector<double> run;
    for (auto _ : state) {
        const int from = pick(Random());
        Land(decoder, from);
        const double seconds = Land(decoder, from + step);
        state.SetIterationTime(seconds);
        run.push_back(seconds);
    }
    Record(state, std::string("ScrubStep") + (step > 0 ? "Forward" : "Back") + " " + codec, run);
}

void BM_RandomSeek(benchmark::State& state, const std::string& codec) {
    Engine::VideoDecoder& decoder = DecoderOf(codec);
    std::uniform_int_distribution<int> pick(0, FRAMES - 1);
    std::vector<double> run;
    for (auto _ : state) {
        const double seconds = Land(decoder, pick(Random()));
        state.SetIterationTime(seconds);
        run.push_back(seconds);
    }
    Record(state, "RandomSeek " + codec, run);
}

// The floor: one keyframe's packet decoded again and again by one opened one-thread decoder and
// converted to RGBA, as the decoder's own last steps are.
void BM_FloorDecodeIntra(benchmark::State& state, const std::string& codec) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, PathOf(codec).c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("cannot open the clip");
        return;
    }
    const AVCodecParameters* parameters = format->streams[0]->codecpar;
    const AVCodec* decoderCodec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* codecContext = avcodec_alloc_context3(decoderCodec);
    avcodec_parameters_to_context(codecContext, parameters);
    codecContext->thread_count = 1;
    avcodec_open2(codecContext, decoderCodec, nullptr);
    // The keyframe half way through.
    AVPacket* packet = av_packet_alloc();
    int keyframes = 0;
    while (av_read_frame(format, packet) >= 0) {
        if ((packet->flags & AV_PKT_FLAG_KEY) &&
            ++keyframes > (codec == "MJPEG" ? FRAMES / 2 : FRAMES / 60)) {
            break;
        }
        av_packet_unref(packet);
    }
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgba(std::size_t(parameters->width) * parameters->height * 4);
    auto decodeOne = [&] {
        avcodec_send_packet(codecContext, packet);
        int out = 0;
        while (avcodec_receive_frame(codecContext, frame) == 0) {
            scaler = sws_getCachedContext(
                scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {frame->width * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++out;
        }
        return out;
    };
    // A decoder that reorders holds its first pictures back; from then on one comes per packet.
    for (int i = 0; i < 8; ++i) {
        decodeOne();
    }
    std::vector<double> run;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(decodeOne());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        run.push_back(seconds);
    }
    Record(state, "FloorDecode " + codec, run);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codecContext);
    avformat_close_input(&format);
}

void Register() {
    for (const std::string codec : {"MJPEG", "H264"}) {
        benchmark::RegisterBenchmark(("BM_ScrubStep/" + codec + "/forward").c_str(), BM_ScrubStep, codec, 1)
            ->UseManualTime()
            ->Iterations(ITERATIONS)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ScrubStep/" + codec + "/back").c_str(), BM_ScrubStep, codec, -1)
            ->UseManualTime()
            ->Iterations(ITERATIONS)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_RandomSeek/" + codec).c_str(), BM_RandomSeek, codec)
            ->UseManualTime()
            ->Iterations(ITERATIONS)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FloorDecodeIntra/" + codec).c_str(), BM_FloorDecodeIntra, codec)
            ->UseManualTime()
            ->Iterations(ITERATIONS)
            ->Unit(benchmark::kMillisecond);
    }
}

double P90(const std::string& name) {
    return Percentile(g_Samples[name], 0.9);
}

// "label: x" with the ratio of two p90s, or nothing when a filter left either out.
void PrintRatio(const char* label, double numerator, double denominator) {
    if (numerator > 0 && denominator > 0) {
        std::printf("%s: %.3f\n", label, numerator / denominator);
    }
}

void PrintFigures(const RatioReporter&) {
    for (const auto& [name, samples] : g_Samples) {
        std::printf("%s: p50 %.3f ms, p90 %.3f ms (%zu samples)\n", name.c_str(),
                    Percentile(samples, 0.5) * 1e3, Percentile(samples, 0.9) * 1e3, samples.size());
    }
    const double mjpegFloor = P90("FloorDecode MJPEG");
    const double h264Floor = P90("FloorDecode H264");
    PrintRatio("ScrubForward/FloorDecode MJPEG p90", P90("ScrubStepForward MJPEG"), mjpegFloor);
    PrintRatio("ScrubBack/FloorDecode MJPEG p90", P90("ScrubStepBack MJPEG"), mjpegFloor);
    PrintRatio("ScrubForward/FloorDecode H264 p90", P90("ScrubStepForward H264"), h264Floor);
    if (P90("RandomSeek MJPEG") > 0) {
        std::printf("RandomSeek MJPEG p90 ms: %.3f\n", P90("RandomSeek MJPEG") * 1e3);
    }
    // A step either way: the slower of the two.
    PrintRatio("ScrubStep/FloorDecode MJPEG p90",
               std::max(P90("ScrubStepForward MJPEG"), P90("ScrubStepBack MJPEG")), mjpegFloor);
    PrintRatio("ScrubBack/FloorDecode H264 p90", P90("ScrubStepBack H264"), h264Floor);
    if (P90("RandomSeek H264") > 0) {
        std::printf("RandomSeek H264 p90 ms: %.3f\n", P90("RandomSeek H264") * 1e3);
    }
    std::printf("WrongFrames: %d\n", g_WrongFrames);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = WithSteadyDefaults(argc, argv);
    TheClips();
    Register();
    return RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), PrintFigures);
}
