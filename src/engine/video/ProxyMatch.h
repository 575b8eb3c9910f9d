#pragma once
// Whether the scrub-friendly copy beside a clip ("foo.mp4" -> "foo.proxy.mkv") still belongs to
// it: the copy names the original's frame count, byte size and modification time in its tags
// ("tovik_source_frames", "tovik_source_size", "tovik_source_mtime", nanoseconds since 1970).
// Any thread.
#include <cstdint>
#include <string>

namespace Engine {

struct ProxyMatch {
    std::string proxy;        // the copy's path; empty when there is none beside the clip
    std::string problem;      // why the copy does not belong to the clip; empty when it does
    std::int64_t frames = -1; // the original's frame count the copy records

    // Size and modification time are checked here; the frame count against the copy's own, once
    // it is indexed.
    static ProxyMatch Find(const std::string& original);
    static std::string PathFor(const std::string& original);
};

} // namespace Engine
