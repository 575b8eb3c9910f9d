#pragma once
// Small generated clips for the video tests, written once per test binary into a temporary folder.
#include "common/TempDir.h"
#include "engine/video/VideoDecoder.h"
#include "tools/ClipWriter.h"
#include "tools/FrameBlocks.h"

#include <gtest/gtest.h>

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
