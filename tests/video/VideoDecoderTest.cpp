#include "ClipFixture.h"
#include "common/AppProcess.h"
#include "common/TestLog.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <random>

using Engine::VideoDecoder;
using Engine::VideoDecoderOptions;
using TestSupport::Clip;
using TestSupport::Land;

namespace {

constexpr int FRAMES = 90;

struct ContainerFacts {
    std::int64_t claimedFrames = -1;
    bool reordered = false; // some packet is decoded before a frame shown earlier (B-frames)
};

ContainerFacts Inspect(const std::string& path) {
    ContainerFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return facts;
    }
    avformat_find_stream_info(format, nullptr);
    facts.claimedFrames = format->streams[0]->nb_frames;
    AVPacket* packet = av_packet_alloc();
    std::int64_t highest = INT64_MIN;
    while (av_read_frame(format, packet) >= 0) {
        facts.reordered = facts.reordered || packet->pts < highest;
        highest = std::max(highest, packet->pts);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return facts;
}

struct ClipCase {
    const char* name;
    const char* codec;
    std::size_t cacheBytes;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << c.name << (c.cacheBytes > 1 ? " cached" : " uncached");
}

class ExactSeek : public ::testing::TestWithParam<ClipCase> {};

// Every landing is checked against the number the frame draws of itself, with the cache kept to
// one frame (every landing decodes) and with the usual cache.
TEST_P(ExactSeek, RandomSeeksAndSingleStepsLandOnTheFrameAsked) {
    const ClipCase& c = GetParam();
    const std::string path = Clip(c.name, FRAMES, c.codec);
    VideoDecoderOptions options;
    options.cacheBytes = c.cacheBytes;
    VideoDecoder decoder(path, options);
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    ASSERT_EQ(decoder.FrameCount(), std::uint64_t(FRAMES));

    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, FRAMES - 1);
    int wrong = 0;
    for (int i = 0; i < 500; ++i) {
        const int target = pick(random);
        wrong += Land(decoder, target) != target;
    }
    for (int target = 0; target < FRAMES; ++target) {
        wrong += Land(decoder, target) != target;
    }
    for (int target = FRAMES - 1; target >= 0; --target) {
        wrong += Land(decoder, target) != target;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(decoder.FlushErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, ExactSeek,
                         ::testing::Values(ClipCase{"mjpeg.avi", "mjpeg", 1},
                                           ClipCase{"mjpeg.mkv", "mjpeg", 1}, ClipCase{"h264.mp4", "h264", 1},
                                           ClipCase{"h264.mkv", "h264", 1},
                                           ClipCase{"h264.mp4", "h264", std::size_t(64) << 20}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == '.' ? '_' : ch;
                             }
                             return name + (info.param.cacheBytes > 1 ? "_cached" : "_uncached");
                         });

TEST(FrameIndex, CountsFramesAndKeyframesByDemuxingWhateverTheContainerClaims) {
    const std::string mkv = Clip("h264.mkv", FRAMES, "h264");
    const ContainerFacts facts = Inspect(mkv);
    ASSERT_EQ(facts.claimedFrames, 0) << "the premise: Matroska states no frame count";
    ASSERT_TRUE(facts.reordered) << "the premise: the H.264 clips carry B-frames";

    VideoDecoder decoder(mkv);
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    EXPECT_EQ(decoder.FrameCount(), std::uint64_t(FRAMES));
    EXPECT_EQ(decoder.Keyframes(), (std::vector<std::int64_t>{0, 30, 60}));
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 30.0);
    EXPECT_EQ(decoder.Width(), 160);

    VideoDecoder intra(Clip("mjpeg.mkv", FRAMES, "mjpeg"));
    ASSERT_TRUE(intra.WaitUntilSettled(std::chrono::seconds(20)));
    EXPECT_EQ(intra.Keyframes().size(), std::size_t(FRAMES));
}

TEST(FrameIndex, CountReadsZeroUntilTheIndexIsReady) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"));
    // Watched while the worker indexes: a count shows only once the decoder says it is ready.
    bool early = true;
    for (int i = 0; i < 100000 && !decoder.IsReady(); ++i) {
        const std::uint64_t count = decoder.FrameCount();
        early = early && (count == 0 || decoder.IsReady());
    }
    EXPECT_TRUE(early);
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    EXPECT_EQ(decoder.FrameCount(), std::uint64_t(FRAMES));
}

TEST(FrameCache, AStepBackAfterASeekCostsNoDecode) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"));
    ASSERT_EQ(Land(decoder, 50), 50);
    const auto before = decoder.Stats();
    ASSERT_EQ(Land(decoder, 49), 49);
    ASSERT_EQ(Land(decoder, 48), 48);
    const auto after = decoder.Stats();
    EXPECT_EQ(after.decodedFrames, before.decodedFrames);
    EXPECT_EQ(after.cacheHits, before.cacheHits + 2);
    // A step forward goes on from the decoder's place instead of seeking again.
    ASSERT_EQ(Land(decoder, 51), 51);
    EXPECT_EQ(decoder.Stats().seeks, after.seeks);
}

TEST(Requests, AsksCoalesceAndTheLatestWins) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"), VideoDecoderOptions{1, 8});
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    for (int target = 0; target < FRAMES; target += 3) {
        decoder.Request(target);
    }
    decoder.Request(-5);
    decoder.Request(1000);
    auto frame = decoder.WaitForFrame(FRAMES - 1, std::chrono::seconds(20));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->index, FRAMES - 1) << "asks beyond the clip are clamped";
    EXPECT_EQ(TestSupport::BlocksOf(*frame), FRAMES - 1);
    EXPECT_LT(decoder.Stats().delivered, std::uint64_t(FRAMES / 3));
    EXPECT_EQ(Land(decoder, -3), 0);
}

TEST(Requests, PlayingDecodesAheadSoTheNextFramesAreCached) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"));
    decoder.SetPlaying(true);
    ASSERT_EQ(Land(decoder, 10), 10);
    // Once the worker has read ahead as far as it goes, the next eight frames cost no decode.
    ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
    const auto before = decoder.Stats();
    EXPECT_EQ(before.decodedFrames, 19u) << "frames 0 to 10, then 11 to 18 ahead";
    for (int target = 11; target <= 18; ++target) {
        ASSERT_EQ(Land(decoder, target), target);
    }
    EXPECT_EQ(decoder.Stats().cacheHits, before.cacheHits + 8);
}

TEST(Requests, PlayingWithACacheTooSmallToReadAheadDoesNotDecodeInCircles) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"), VideoDecoderOptions{1, 8});
    decoder.SetPlaying(true);
    ASSERT_EQ(Land(decoder, 10), 10);
    const auto landed = decoder.Stats().decodedFrames;
    // A worker going round in circles never comes to rest.
    ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
    EXPECT_LE(decoder.Stats().decodedFrames, landed + 1);
    ASSERT_EQ(Land(decoder, 11), 11);
}

TEST(Requests, IdleMeansEveryAskAnswered) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"));
    ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
    decoder.Request(70);
    ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
    EXPECT_EQ(decoder.Stats().delivered, 1u) << "idle only once the ask made before it is answered";
    VideoDecoder broken("/nonexistent/clip.mkv");
    EXPECT_TRUE(broken.WaitUntilIdle(std::chrono::seconds(20)));
}

// Bytes one decoded picture of the clip takes in the cache.
std::size_t FrameBytesOf(const std::string& path) {
    VideoDecoder probe(path);
    Land(probe, 0);
    return probe.Stats().cachedBytes;
}

TEST(BackwardScrub, TheGroupsBeforeAreDecodedAheadSoStepsBackAcrossKeyframesCostNoDecode) {
    VideoDecoder decoder(Clip("h264.mp4", FRAMES, "h264"));
    ASSERT_EQ(Land(decoder, 75), 75);
    ASSERT_EQ(Land(decoder, 74), 74);
    // What the second decoder does of its own accord once the playhead has turned back.
    ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
    const auto turned = decoder.Stats();
    EXPECT_GE(turned.prefetchedFrames, 60u) << "frames 30-59 and 0-29";
    int wrong = 0;
    for (int target = 73; target >= 0; --target) {
        wrong += Land(decoder, target) != target;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(decoder.Stats().decodedFrames, turned.decodedFrames) << "every step back across 60 and 30 hit";
    EXPECT_FALSE(decoder.FallsBehindScrubbing());
}

// One group of 90 frames, a budget of 24: no pass can hold the group, so each keeps the frames
// just below the playhead, and the next starts from the keyframe again before those run out.
TEST(BackwardScrub, AGroupLongerThanTheBudgetIsDecodedInPassesKeepingTheFramesNearestThePlayhead) {
    const std::string path = Clip("h264-one-group.mkv", FRAMES, "h264", FRAMES);
    VideoDecoderOptions options;
    options.cacheBytes = 24 * FrameBytesOf(path);
    ASSERT_GT(options.cacheBytes, 0u);
    VideoDecoder decoder(path, options);
    ASSERT_EQ(Land(decoder, 89), 89);
    int wrong = 0;
    int missed = 0;
    for (int target = 88; target >= 0; --target) {
        ASSERT_TRUE(decoder.WaitUntilIdle(std::chrono::seconds(20)));
        const auto decoded = decoder.Stats().decodedFrames;
        wrong += Land(decoder, target) != target;
        missed += decoder.Stats().decodedFrames != decoded;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(missed, 0) << "a step back found its frame not decoded ahead";
    const auto stats = decoder.Stats();
    EXPECT_GT(stats.prefetchedFrames, std::uint64_t(2 * FRAMES)) << "the group was decoded in passes";
    EXPECT_LE(stats.peakCachedBytes, options.cacheBytes);
    EXPECT_FALSE(decoder.FallsBehindScrubbing());
}

TEST(BackwardScrub, ABudgetTooSmallForAnyFrameFallsBehindAndSaysSoWhereAColdJumpDoesNot) {
    const std::string path = Clip("h264.mp4", FRAMES, "h264");
    // A jump, then at once a step back across the keyframe at 60: one decode from 30, not a scrub.
    VideoDecoder jumped(path);
    ASSERT_EQ(Land(jumped, 60), 60);
    ASSERT_EQ(Land(jumped, 59), 59);
    EXPECT_FALSE(jumped.FallsBehindScrubbing());

    VideoDecoder cramped(path, VideoDecoderOptions{1, 8});
    int wrong = 0;
    for (int target = FRAMES - 1; target >= 0; --target) {
        wrong += Land(cramped, target) != target;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(cramped.FallsBehindScrubbing());
}

struct ForeignClip {
    const char* name;
    std::vector<std::string> encoder; // the ffmpeg command line's output options
};

// Clips as other tools make them: the ffmpeg command line's encoders with their usual settings
// (long groups, B-frames, hidden frames, 10-bit and 4:2:2 pictures) over a clip of our blocks.
TEST(ForeignClips, EveryKindLandsOnTheFrameAskedAfterASeekAndAStep) {
    constexpr int LENGTH = 60;
    const std::string source = Clip("foreign-source.mkv", LENGTH, "mjpeg", 1, 320, 192);
    const std::vector<ForeignClip> cases = {
        {"h264-long-groups.mp4", {"-c:v", "libx264", "-g", "250", "-bf", "3", "-pix_fmt", "yuv420p"}},
        {"h264-10bit.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}},
        {"hevc.mp4", {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1"}},
        {"hevc-10bit.mkv", {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le"}},
        {"vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}},
        {"av1.mkv", {"-c:v", "libsvtav1", "-preset", "12"}},
        {"mjpeg-422.mov", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "3"}},
        {"mpeg4.avi", {"-c:v", "mpeg4", "-q:v", "3"}},
    };
    TestSupport::TempDir folder;
    for (const ForeignClip& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        std::vector<std::string> args = {"-v", "error", "-y", "-i", source};
        args.insert(args.end(), c.encoder.begin(), c.encoder.end());
        args.push_back(path);
        const TestSupport::AppRun made = TestSupport::RunApp("/usr/bin/ffmpeg", args);
        ASSERT_EQ(made.exitCode, 0) << made.err;

        VideoDecoder decoder(path);
        ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
        ASSERT_EQ(decoder.FrameCount(), std::uint64_t(LENGTH));
        std::mt19937 random(5);
        std::uniform_int_distribution<int> pick(1, LENGTH - 2);
        int wrong = 0;
        for (int i = 0; i < 12; ++i) {
            const int target = pick(random);
            const int step = i % 2 ? 1 : -1;
            wrong += Land(decoder, target) != target;
            wrong += Land(decoder, target + step) != target + step;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(decoder.FlushErrors(), 0);
    }
}

// Pictures come as the decoder's own 4:2:0 planes: every width, odd ones too, has chroma planes of
// half its width rounded up, and the blocks read back through the luma plane's pitch.
TEST(Pictures, EveryWidthComesAsPlanesThatReadBackThroughTheirPitches) {
    std::vector<int> widths;
    for (int width = 1; width <= 64; ++width) {
        widths.push_back(width);
    }
    widths.insert(widths.end(), {350, 638, 1918});
    for (const int width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 16;
        VideoDecoder decoder(Clip("width-" + std::to_string(width) + ".mkv", 2, "mjpeg", 1, width, height));
        decoder.Request(1);
        std::optional<Engine::VideoFrame> frame = decoder.WaitForFrame(1, std::chrono::seconds(20));
        ASSERT_TRUE(frame && !frame->failed);
        ASSERT_EQ(frame->width, width);
        ASSERT_EQ(frame->height, height);
        ASSERT_TRUE(frame->storage);
        EXPECT_GE(frame->pitches[0], width);
        EXPECT_GE(frame->pitches[1], (width + 1) / 2);
        EXPECT_GE(frame->pitches[2], (width + 1) / 2);
        if (width >= 48) {
            EXPECT_EQ(TestSupport::BlocksOf(*frame), 1);
        }
        decoder.Recycle(std::move(*frame));
        EXPECT_EQ(decoder.FlushErrors(), 0);
    }
}

// Overwrites `length` bytes at the given fraction of the file.
std::string Damaged(const std::string& source, const std::string& name, double at, std::size_t length,
                    char fill) {
    std::string bytes = TestSupport::ReadFile(source);
    const std::size_t start = static_cast<std::size_t>(bytes.size() * at);
    for (std::size_t i = start; i < std::min(bytes.size(), start + length); ++i) {
        bytes[i] = fill;
    }
    const std::string path = source + "." + name;
    TestSupport::WriteFile(path, bytes);
    return path;
}

std::string Truncated(const std::string& source, double at) {
    std::string bytes = TestSupport::ReadFile(source);
    const std::string path = source + ".cut" + source.substr(source.rfind('.'));
    TestSupport::WriteFile(path, bytes.substr(0, static_cast<std::size_t>(bytes.size() * at)));
    return path;
}

// An MJPEG AVI whose pictures and header claim a width no screen has.
std::string Oversized(const std::string& source) {
    std::string bytes = TestSupport::ReadFile(source);
    auto put = [&](std::size_t at, std::uint32_t value, bool bigEndian16) {
        if (bigEndian16) {
            bytes[at] = static_cast<char>(value >> 8);
            bytes[at + 1] = static_cast<char>(value & 0xff);
        } else {
            std::memcpy(&bytes[at], &value, 4);
        }
    };
    const std::size_t strf = bytes.find("strf");
    const std::size_t avih = bytes.find("avih");
    put(strf + 12, 20000, false);
    put(strf + 16, 16, false);
    put(avih + 40, 20000, false);
    put(avih + 44, 16, false);
    // Every JPEG start-of-frame: height then width, big-endian.
    for (std::size_t at = bytes.find("\xff\xc0"); at != std::string::npos;
         at = bytes.find("\xff\xc0", at + 2)) {
        put(at + 5, 16, true);
        put(at + 7, 20000, true);
    }
    const std::string path = source + ".huge.avi";
    TestSupport::WriteFile(path, bytes);
    return path;
}

struct BadClip {
    std::string name;
    std::string path;
    std::string reason;   // part of the one error line
    std::uint64_t frames; // the frames that stay: those read before a fault
    int damagedFrames;    // frames whose pictures may be spoilt
};

TEST(BadClips, OneErrorLineNamingTheFileAndTheReasonAndOnlyTheFramesBeforeTheFault) {
    TestSupport::TempDir folder;
    TestSupport::WriteFile(folder / "notes.mkv", "this is not a video at all\n");
    const std::string avi = Clip("bad-source.avi", FRAMES, "mjpeg");
    const std::string mkv = Clip("bad-source.mkv", FRAMES, "h264");
    const std::vector<BadClip> cases = {
        {"missing", (folder / "absent.mkv").string(), "cannot open (No such file or directory)", 0, 0},
        {"not a video", (folder / "notes.mkv").string(), "cannot open (Invalid data", 0, 0},
        {"zero frames", TestSupport::EmptyClip(), "no frames", 0, 0},
        {"absurd dimensions", Oversized(avi), "absurd dimensions 20000x16", 0, 0},
        // Matroska framing broken half way: the demuxer would skip ahead, the index stops.
        {"container corrupt in the middle", Damaged(mkv, "framing.mkv", 0.5, 300, '\x5a'),
         "corrupt data after frame", 37, 0},
        // One picture's data overwritten: every frame is still there and exact, one is spoilt.
        {"picture corrupt in the middle", Damaged(avi, "picture.avi", 0.5, 3000, '\x5a'),
         "frame 45 is damaged", FRAMES, 1},
        {"truncated", Truncated(mkv, 0.5), "ends early: 37 frames of the 90 it declares", 37, 0},
    };
    for (const BadClip& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        {
            VideoDecoder decoder(c.path);
            ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
            EXPECT_EQ(decoder.FrameCount(), c.frames);
            EXPECT_EQ(decoder.HasFailed(), c.frames == 0);
            int spoilt = 0;
            for (std::int64_t frame = 0; frame < static_cast<std::int64_t>(decoder.FrameCount()); ++frame) {
                spoilt += Land(decoder, frame) != frame;
            }
            EXPECT_LE(spoilt, c.damagedFrames);
            decoder.Request(3);
            EXPECT_FALSE(c.frames == 0 && decoder.WaitForFrame(3, std::chrono::milliseconds(50)));
            decoder.FlushErrors();
        }
        ASSERT_EQ(log.Lines().size(), 1u) << ::testing::PrintToString(log.Messages());
        const std::string& line = log.Lines()[0].message;
        EXPECT_EQ(log.Lines()[0].type, Engine::LogType::Error);
        EXPECT_EQ(line.rfind("Video " + c.path + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

// The index ends at the broken framing, and the decoder, reading on for the B-frames of the last
// frames it knows, meets a damaged packet past them: it has no number, so the nearest is named.
TEST(BadClips, ADamagedPacketPastTheIndexNamesTheNearestFrame) {
    const std::string path =
        Damaged(Clip("bad-source.mkv", FRAMES, "h264"), "past.mkv", 34.0 / 60, 40, '\x5a');
    TestSupport::LogCapture log;
    {
        VideoDecoder decoder(path);
        ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
        ASSERT_EQ(decoder.FrameCount(), 46u);
        for (std::int64_t frame = 0; frame < 46; ++frame) {
            Land(decoder, frame);
        }
        decoder.FlushErrors();
    }
    const std::vector<std::string> lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Video " + path + ": corrupt data after frame ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Video " + path + ": a frame near frame 45 is damaged (", 0), 0u) << lines[1];
}

} // namespace
