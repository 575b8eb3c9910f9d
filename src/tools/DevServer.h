#pragma once
// The loopback development server: the game's back-end endpoints on 127.0.0.1 only, with faults
// to inject, for development and tests. Serves on threads of its own; every public call is
// thread-safe. Starting one ignores SIGPIPE for the process (a dropped client must not end it).
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik {

struct DevServerFault {
    enum class Kind {
        Status500, // HTTP 500
        Garbage,   // 200 with bytes that are neither a number nor JSON
        Null,      // 200 with the text "null"
        Slow,      // the normal answer after `slowMs`
        Drop,      // the connection closed without a reply
        Huge,      // 200 with a body far over any reply cap
    };
    Kind kind = Kind::Status500;
    int slowMs = 0;

    // "500", "garbage", "null", "slow:MS", "drop", "huge"; nothing for anything else.
    static std::optional<DevServerFault> Parse(std::string_view text);
    std::string Text() const;
};

struct DevServerOptions {
    static constexpr int DEFAULT_PORT = 8790;
    static constexpr size_t DEFAULT_MAX_BODY_BYTES = size_t{1} << 20;
    static constexpr size_t DEFAULT_MAX_RECORDS = 10000;

    // 0 picks a free port.
    int port = DEFAULT_PORT;
    // Unix seconds answered by the time endpoint; the wall clock when unset.
    std::optional<int64_t> time;
    // Two-letter code answered by the location endpoint.
    std::string country = "US";
    // The sheet proxy's access token; empty takes the build setting sheet.proxy_token.
    std::string token;
    // Where DOCID_SHEETID.csv files are looked up.
    std::filesystem::path sheetDir = ".";
    // One JSON line per request is appended here when set (secrets removed).
    std::filesystem::path recordFile;
    // By exact request path ("/json/").
    std::map<std::string, DevServerFault> faults;
    // A request body over this is answered 413 and never read whole.
    size_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
    // Records() keeps the newest this many (the record file keeps them all).
    size_t maxRecords = DEFAULT_MAX_RECORDS;
};

class DevServer {
public:
    static constexpr std::string_view TIME_PATH = "/helper/get_time_utc";
    static constexpr std::string_view LOCATION_PATH = "/json/";
    static constexpr std::string_view TRACKING_PATH = "/sendAnalyticEvent.php";
    static constexpr std::string_view SHEET_PATH = "/sheet";
    // Bytes the "huge" fault sends at most, if the client keeps reading.
    static constexpr size_t HUGE_BYTES = size_t{1} << 30;
    // A connection that sends nothing for this long while its request is read is closed, so stalled
    // clients hand their threads back.
    static constexpr int READ_TIMEOUT_SECONDS = 2;
    // Threads serving connections: slow replies and stalled clients hold one each until they end.
    static constexpr int THREADS = 128;

    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 and serves until Stop. False, with the reason in `error`, when it cannot.
    bool Start(std::string* error = nullptr);
    void Stop();
    int Port() const;
    // "http://127.0.0.1:PORT".
    std::string BaseUrl() const;

    void SetFault(const std::string& path, std::optional<DevServerFault> fault);
    void SetTime(std::optional<int64_t> unixSeconds);
    void SetCountry(std::string code);
    // The recorded requests so far (the newest maxRecords), one compact JSON object each.
    std::vector<std::string> Records() const;

    // tovik-devserver: flags into options, serve until SIGINT or SIGTERM.
    // Exit codes: 0 stopped by a signal, 1 cannot serve, 2 bad arguments.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Tovik
