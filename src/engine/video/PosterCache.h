#pragma once
// A clip's first picture and its index, kept from a run that decoded them, so that a later start
// shows the real first picture before the video module is in (mapping FFmpeg's libraries costs
// more than the rest of a start). One file a clip, in the data folder's cache/posters/, named
// after the clip's path; an entry holds the clip's identity (its path, size, modification time
// and a digest of its first and last 64 KiB) and a checksum of itself: an entry of another
// version of the clip, or a damaged one, is not used. Any thread; no shared state.
#include "engine/video/StreamFacts.h"
#include "engine/video/VideoDecoder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

struct Poster {
    VideoFrame picture; // frame 0, the planes as the decoder gave them (rows of their width)
    std::uint64_t frameCount = 0;
    double frameRate = 0;
    std::vector<double> frameTimes;
    StreamFacts facts;
    bool hasSound = false;
};

class PosterCache {
public:
    // <data folder>/cache/posters.
    static std::filesystem::path Folder();
    // The entry's file for a clip.
    static std::filesystem::path EntryFor(const std::string& clip);
    // The clip's identity as an entry records it; empty when the file cannot be read.
    static std::string Identity(const std::string& clip);
    // The clip's entry when there is one, whole, for the clip as it is on disk now.
    static std::optional<Poster> Load(const std::string& clip);
    // Keeps `poster` for the clip whose identity was `identity` when it was opened; written
    // whole or not at all. False with the reason.
    static bool Store(const std::string& clip, const std::string& identity, const Poster& poster,
                      std::string& error);
    // Some entry is kept: a start may find its clip's picture there.
    static bool AnyKept();
};

} // namespace Engine
