#pragma once
// Reads clips back with the ffmpeg command line tools: a demuxer and decoders that are not ours.
#include <boost/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace TestSupport {

// Our temporary paths hold no quotes.
inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// What a shell command prints on its standard output; its exit status in `status`.
inline std::string Capture(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    const int result = ::pclose(pipe);
    if (status) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return output;
}

// ffprobe's JSON for `entries` (e.g. "-show_streams"), or null when it cannot read the file.
inline boost::json::value Probe(const std::string& path, const std::string& entries) {
    boost::system::error_code failed;
    boost::json::value value = boost::json::parse(Capture("ffprobe -v error -of json " + entries + " " + Quoted(path)), failed);
    return failed ? boost::json::value() : value;
}

// The first stream of a kind ("video", "audio") in ffprobe's -show_streams, or null.
inline boost::json::object StreamOf(const boost::json::value& probe, const std::string& kind) {
    if (probe.is_object() && probe.as_object().contains("streams")) {
        for (const auto& stream : probe.at("streams").as_array()) {
            if (stream.at("codec_type").as_string() == kind) {
                return stream.as_object();
            }
        }
    }
    return {};
}

// Every picture of the first video stream as RGB rows, in presentation order, none dropped or
// repeated, the pixels as stored (a display matrix is not applied).
inline std::vector<std::string> Pictures(const std::string& path, int width, int height) {
    const std::string bytes = Capture("ffmpeg -v error -noautorotate -i " + Quoted(path) +
                                      " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::string> pictures;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        pictures.push_back(bytes.substr(at, size));
    }
    return pictures;
}

// The first sound track as 48 kHz mono samples.
inline std::vector<float> Samples(const std::string& path) {
    const std::string bytes =
        Capture("ffmpeg -v error -i " + Quoted(path) + " -map 0:a:0 -ac 1 -ar 48000 -f f32le -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Presentation times of the video frames in seconds, in order.
inline std::vector<double> FrameTimes(const std::string& path) {
    const boost::json::value probe =
        Probe(path, "-select_streams v:0 -show_entries frame=best_effort_timestamp_time");
    std::vector<double> times;
    if (probe.is_object() && probe.as_object().contains("frames")) {
        for (const auto& frame : probe.at("frames").as_array()) {
            times.push_back(std::stod(std::string(frame.at("best_effort_timestamp_time").as_string())));
        }
    }
    return times;
}

} // namespace TestSupport
