// The video index on arbitrary bytes given as a clip: the decoder settles (ready or failed) and
// a ready clip's index is one a player can address.
#include "common/FuzzSupport.h"
#include "engine/core/Debug.h"
#include "engine/video/VideoDecoder.h"

#include <chrono>
#include <cmath>

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No extension: the container is found from the bytes alone, as for a clip named wrongly.
    static FuzzSupport::ScratchFile file("clip");
    static const bool quiet = [] {
        Engine::Debug::SetConsoleOutput(false);
        return true;
    }();
    (void)quiet;
    Engine::VideoDecoder decoder(file.Write(data, size).string());
    // Far above what a clip this small takes; a wait this long is a hang.
    Check(decoder.WaitUntilSettled(std::chrono::seconds(60)), "the index never settled");
    Check(decoder.IsReady() != decoder.HasFailed(), "ready and failed at once");
    if (decoder.IsReady()) {
        const auto frames = static_cast<std::int64_t>(decoder.FrameCount());
        Check(frames > 0, "a ready clip without frames");
        Check(decoder.Width() > 0 && decoder.Height() > 0, "a ready clip without a size");
        Check(std::isfinite(decoder.FrameRate()) && decoder.FrameRate() >= 0, "a frame rate that is no rate");
        std::int64_t previous = -1;
        for (std::int64_t key : decoder.Keyframes()) {
            Check(key > previous && key < frames, "keyframes out of order or past the clip");
            previous = key;
        }
    } else {
        Check(decoder.FlushErrors() > 0, "a clip failed without saying why");
    }
    decoder.FlushErrors();
    return 0;
}
