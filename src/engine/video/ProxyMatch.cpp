/*
 * Looks beside a clip for its proxy and decides from three tags in the proxy's container whether
 * it was made from the clip as it stands now. Find sets the proxy's path as soon as the file
 * exists, so a caller must also look at the problem text, which is filled when the proxy cannot be
 * opened or does not fit.
 */
#include "engine/video/ProxyMatch.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>

namespace Engine {
namespace {

// The whole value must be a decimal number: "12x" stops the parse early and is refused.
std::optional<std::int64_t> Number(const AVDictionary* tags, const char* name) {
    // Matroska keeps tag names in capitals: looked up without regard to case.
    const AVDictionaryEntry* entry = av_dict_get(tags, name, nullptr, 0);
    if (!entry || !entry->value) {
        return std::nullopt;
    }
    const std::string text = entry->value;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Swaps the last extension, so clip.mp4 and clip.mov both lead to clip.proxy.mkv; the size and
// time checks in Find tell them apart.
std::string ProxyMatch::PathFor(const std::string& original) {
    std::filesystem::path path(original);
    path.replace_extension(".proxy.mkv");
    return path.string();
}

ProxyMatch ProxyMatch::Find(const std::string& original) {
    ProxyMatch match;
    const std::string proxy = PathFor(original);
    std::error_code ec;
    if (proxy == original || !std::filesystem::is_regular_file(proxy, ec)) {
        return match;
    }
    match.proxy = proxy;
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so there is nothing to close on this path.
    if (avformat_open_input(&format, proxy.c_str(), nullptr, nullptr) < 0) {
        match.problem = "it cannot be opened";
        return match;
    }
    const auto frames = Number(format->metadata, "tovik_source_frames");
    const auto size = Number(format->metadata, "tovik_source_size");
    const auto mtime = Number(format->metadata, "tovik_source_mtime");
    avformat_close_input(&format);
    if (!frames || !size || !mtime || *frames <= 0) {
        match.problem = "it does not name the original it was made from";
        return match;
    }
    match.frames = *frames;
    const auto bytes = std::filesystem::file_size(original, ec);
    if (ec || static_cast<std::int64_t>(bytes) != *size) {
        match.problem = "the original's size has changed since it was made";
        return match;
    }
    // The file clock's epoch need not be 1970, hence the conversion to system time before counting
    // nanoseconds. The match is exact, so even a rounded timestamp on a copied original is a
    // mismatch.
    const auto written = std::filesystem::last_write_time(original, ec);
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    if (ec || since.count() != *mtime) {
        match.problem = "the original has been modified since it was made";
    }
    return match;
}

} // namespace Engine
