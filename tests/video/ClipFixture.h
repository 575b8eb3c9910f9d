#pragma once
// Small generated clips for the video tests, written once per test binary into a temporary folder.
#include "common/TempDir.h"
#include "engine/video/VideoDecoder.h"
#include "tools/ClipWriter.h"
#include "tools/FrameBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace TestSupport {

// Writes a clip of the given options (path relative to the shared folder) unless it is there already.
inline std::string Clip(const std::string& name, int frames, const std::string& codec, int gop = 30,
                        int width = 160, int height = 96) {
    static TempDir folder;
    static std::map<std::string, std::string> written;
    auto it = written.find(name);
    if (it != written.end()) {
        return it->second;
    }
    Tovik::ClipOptions options;
    options.path = (folder / name).string();
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.codec = codec;
    options.gop = gop;
    std::string error;
    EXPECT_TRUE(Tovik::ClipWriter::Write(options, error)) << error;
    written[name] = options.path;
    return options.path;
}

// A clip made by Debian's ffmpeg command line from `arguments`, in which "{out}" names the clip
// and "{in:NAME}" a clip made before (by Clip or FfmpegClip); written once per test binary.
inline std::string FfmpegClip(const std::string& name, std::string arguments) {
    static TempDir folder;
    static std::map<std::string, std::string> written;
    if (auto it = written.find(name); it != written.end()) {
        return it->second;
    }
    const std::string path = (folder / name).string();
    for (std::size_t at; (at = arguments.find("{out}")) != std::string::npos;) {
        arguments.replace(at, 5, path);
    }
    for (std::size_t at; (at = arguments.find("{in:")) != std::string::npos;) {
        const std::size_t end = arguments.find('}', at);
        const std::string input = arguments.substr(at + 4, end - at - 4);
        const auto made = written.find(input);
        arguments.replace(at, end - at + 1, made != written.end() ? made->second : Clip(input, 0, ""));
    }
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    written[name] = path;
    return path;
}

// A clip with a video stream and no frames, which our writer refuses to make: from the ffmpeg
// command line.
inline std::string EmptyClip() {
    static TempDir folder;
    const std::string path = (folder / "empty.avi").string();
    if (!std::filesystem::exists(path)) {
        const std::string command = "ffmpeg -v error -f lavfi -i color=size=160x96 -frames:v 0 -c:v mjpeg '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return path;
}

// The number the frame's blocks name (read from its luma plane), or nothing when they are unreadable.
inline std::optional<int> BlocksOf(const Engine::VideoFrame& frame) {
    return Tovik::FrameBlocks::Read(frame.planes[0], frame.pitches[0], 1, 0, 0, frame.width, frame.height);
}

// Asks for `index` and waits for its picture; the number its blocks name, or -1.
inline int Land(Engine::VideoDecoder& decoder, std::int64_t index) {
    decoder.Request(index);
    std::optional<Engine::VideoFrame> frame = decoder.WaitForFrame(index, std::chrono::seconds(20));
    if (!frame || frame->failed) {
        return -1;
    }
    const int number = BlocksOf(*frame).value_or(-2);
    decoder.Recycle(std::move(*frame));
    return number;
}

} // namespace TestSupport
