#include "tools/DevServer.h"

#include "data/JsonConvert.h"
#include "engine/store/BuildSettings.h"
#include "services/online/UserLocationIP.h"
#include "tools/GoogleSheetToCSV.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <boost/json.hpp>
#include <charconv>
#include <chrono>
#include <csignal>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <ostream>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace Tovik {

namespace {

constexpr std::string_view GARBAGE = "#!garbage\x01\x7f<not json, not a number> {]\xfe\xff";

bool SafeId(std::string_view id) {
    if (id.empty() || id.size() > 200) {
        return false;
    }
    for (char c : id) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) {
            return false;
        }
    }
    return true;
}

std::string TitleCase(std::string_view lower) {
    std::string out(lower);
    bool start = true;
    for (char& c : out) {
        if (start && std::isalpha(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        start = c == ' ' || c == '-';
    }
    return out;
}

// The English name of a country code, from the region table; the code itself when unknown.
std::string CountryName(std::string_view code) {
    static const boost::json::object table =
        boost::json::parse(UserLocationIP::COUNTRY_REGION_DB).as_object();
    std::string lower;
    for (char c : code) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& region : table) {
        if (const auto* name = region.value().as_object().if_contains(lower)) {
            return TitleCase(name->as_string());
        }
    }
    return std::string(code);
}

// Closes the server's side of the connection a request came on, before any reply: the handler
// has no socket of its own, so it is found by its two ends.
void DropConnection(const httplib::Request& req) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        int fd = 0;
        std::string_view name(entry->d_name);
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLen = sizeof local;
        socklen_t peerLen = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            local.sin_family != AF_INET ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            continue;
        }
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    ::closedir(dir);
}

// A record line as JSON that always reads back: request text that is not UTF-8 (a path or a form
// value is whatever the client sent) has each broken sequence replaced by U+FFFD.
void AppendRecordJson(std::string& out, const boost::json::value& value) {
    if (const auto* text = value.if_string()) {
        JsonDetail::AppendJsonString(out, *text);
    } else if (const auto* object = value.if_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *object) {
            out += first ? "" : ",";
            first = false;
            JsonDetail::AppendJsonString(out, key);
            out += ':';
            AppendRecordJson(out, member);
        }
        out += '}';
    } else if (const auto* array = value.if_array()) {
        out += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            out += i == 0 ? "" : ",";
            AppendRecordJson(out, (*array)[i]);
        }
        out += ']';
    } else {
        out += boost::json::serialize(value);
    }
}

// Set once a request is recorded, so the after-reply hook records only what no handler did. A
// connection is served on one thread from start to end, and a failed write ends it.
thread_local bool t_Recorded = false;

// Each connection starts unrecorded, whatever the thread's last connection left behind.
class RecordingThreadPool : public httplib::ThreadPool {
public:
    using httplib::ThreadPool::ThreadPool;
    void enqueue(std::function<void()> fn) override {
        httplib::ThreadPool::enqueue([fn = std::move(fn)] {
            t_Recorded = false;
            fn();
        });
    }
};

// Methods each path answers; any other method there is a 405.
std::string_view AllowedMethods(std::string_view path) {
    if (path == DevServer::TIME_PATH || path == DevServer::LOCATION_PATH) {
        return "GET, HEAD";
    }
    if (path == DevServer::TRACKING_PATH || path == DevServer::SHEET_PATH) {
        return "POST";
    }
    return {};
}

bool MethodAllowed(std::string_view allowed, std::string_view method) {
    size_t start = 0;
    while (start < allowed.size()) {
        size_t end = allowed.find(", ", start);
        if (allowed.substr(start, end == std::string_view::npos ? end : end - start) == method) {
            return true;
        }
        start = end == std::string_view::npos ? allowed.size() : end + 2;
    }
    return false;
}

} // namespace

struct DevServer::Impl {
    DevServerOptions options;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> listenEnded{false};
    int port = 0;

    mutable std::mutex mutex; // guards what follows and the record file
    std::map<std::string, DevServerFault> faults;
    std::optional<int64_t> time;
    std::string country;
    std::deque<std::string> records;
    std::ofstream recordFile;

    std::optional<DevServerFault> FaultFor(const std::string& path) const {
        std::lock_guard lock(mutex);
        auto it = faults.find(path);
        return it == faults.end() ? std::nullopt : std::optional(it->second);
    }

    void Record(const httplib::Request& req, int status, boost::json::object extra) {
        boost::json::object line;
        line["time"] = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        line["method"] = req.method;
        line["path"] = req.path;
        line["status"] = status;
        for (auto& [key, value] : extra) {
            line[key] = std::move(value);
        }
        std::string text;
        AppendRecordJson(text, line);
        t_Recorded = true;
        std::lock_guard lock(mutex);
        if (recordFile.is_open()) {
            recordFile << text << '\n' << std::flush;
        }
        records.push_back(std::move(text));
        while (records.size() > options.maxRecords) {
            records.pop_front();
        }
    }

    // The body read through `reader` up to the cap. False, with the reply set to 413 and the
    // connection closed, when it runs over: a chunked body has no length to refuse up front.
    bool ReadBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                  std::string& body) {
        bool over = false;
        reader([&](const char* data, size_t size) {
            if (body.size() + size > options.maxBodyBytes) {
                over = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        if (over) {
            TooLarge(req, res);
        }
        return !over;
    }

    void TooLarge(const httplib::Request& req, httplib::Response& res) {
        res.status = 413;
        res.set_header("Connection", "close");
        res.set_content("request body over " + std::to_string(options.maxBodyBytes) + " bytes", "text/plain");
        Record(req, 413, {});
    }

    // A declared length over the cap is refused before a byte of the body is read.
    bool DeclaredTooLarge(const httplib::Request& req) const {
        if (!req.has_header("Content-Length")) {
            return false;
        }
        const std::string text = req.get_header_value("Content-Length");
        uint64_t length = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        return ec != std::errc() || end != text.data() + text.size() || length > options.maxBodyBytes;
    }

    // Sleeps in short steps so a stop does not wait out a slow reply.
    void Sleep(int ms) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    httplib::Server::HandlerResponse BeforeRouting(const httplib::Request& req, httplib::Response& res) {
        t_Recorded = false;
        if (DeclaredTooLarge(req)) {
            TooLarge(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string_view allowed = AllowedMethods(req.path);
        if (!allowed.empty() && !MethodAllowed(allowed, req.method)) {
            res.status = 405;
            res.set_header("Allow", std::string(allowed));
            res.set_content(req.method + " is not served here; " + req.path + " takes " + std::string(allowed),
                            "text/plain");
            Record(req, 405, {});
            return httplib::Server::HandlerResponse::Handled;
        }
        return ApplyFault(req, res);
    }

    httplib::Server::HandlerResponse ApplyFault(const httplib::Request& req, httplib::Response& res) {
        std::optional<DevServerFault> fault = FaultFor(req.path);
        if (!fault) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (fault->kind == DevServerFault::Kind::Slow) {
            Sleep(fault->slowMs);
            return httplib::Server::HandlerResponse::Unhandled;
        }
        // The request body is not read: the connection is not reused after this reply.
        res.set_header("Connection", "close");
        int status = 200;
        switch (fault->kind) {
        case DevServerFault::Kind::Status500:
            status = 500;
            res.status = 500;
            res.set_content("fault 500", "text/plain");
            break;
        case DevServerFault::Kind::Garbage:
            res.set_content(std::string(GARBAGE), "text/plain");
            break;
        case DevServerFault::Kind::Null:
            res.set_content("null", "application/json");
            break;
        case DevServerFault::Kind::Huge:
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                if (offset >= HUGE_BYTES) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk.data(), chunk.size());
            });
            break;
        case DevServerFault::Kind::Drop:
            status = 0;
            break;
        case DevServerFault::Kind::Slow:
            break;
        }
        Record(req, status, {{"fault", fault->Text()}});
        if (fault->kind == DevServerFault::Kind::Drop) {
            DropConnection(req);
        }
        return httplib::Server::HandlerResponse::Handled;
    }

    void Json(httplib::Response& res, int status, const boost::json::value& body) {
        res.status = status;
        res.set_content(boost::json::serialize(body), "application/json");
    }

    void HandleTime(const httplib::Request& req, httplib::Response& res) {
        int64_t now = 0;
        {
            std::lock_guard lock(mutex);
            now = time.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
        }
        res.set_content(std::to_string(now), "text/plain");
        Record(req, 200, {});
    }

    void HandleLocation(const httplib::Request& req, httplib::Response& res) {
        std::string code;
        {
            std::lock_guard lock(mutex);
            code = country;
        }
        Json(res, 200,
             {{"ipAddress", req.remote_addr}, {"countryCode", code}, {"countryName", CountryName(code)}});
        Record(req, 200, {});
    }

    void HandleTracking(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(req, res, reader, body)) {
            return;
        }
        httplib::Params params = req.params;
        if (req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
            httplib::detail::parse_query_text(body, params);
        }
        boost::json::object form;
        for (const auto& [name, value] : params) {
            form[name] = value;
        }
        res.set_content("ok", "text/plain");
        Record(req, 200, {{"form", std::move(form)}});
    }

    void HandleSheet(const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) {
        std::string received;
        if (!ReadBody(req, res, reader, received)) {
            return;
        }
        boost::system::error_code ec;
        boost::json::value body = boost::json::parse(received, ec);
        const boost::json::object* object = ec ? nullptr : body.if_object();
        auto member = [&](std::string_view name) -> std::optional<std::string> {
            const boost::json::value* v = object ? object->if_contains(name) : nullptr;
            return v && v->is_string() ? std::optional(std::string(v->as_string())) : std::nullopt;
        };
        std::optional<std::string> token = member("token");
        std::optional<std::string> sheetUrl = member("sheetUrl");
        std::optional<std::string> format = member("format");
        // The token itself is never recorded.
        boost::json::object seen{
            {"token", token ? (*token == options.token ? "valid" : "wrong") : "missing"}};
        if (sheetUrl) {
            seen["sheetUrl"] = *sheetUrl;
        }
        if (format) {
            seen["format"] = *format;
        }
        auto fail = [&](int status, const std::string& why) {
            Json(res, status, {{"error", why}});
            seen["error"] = why;
            Record(req, status, std::move(seen));
        };
        if (object == nullptr) {
            return fail(400, "the body is not a JSON object");
        }
        if (!token || options.token.empty() || *token != options.token) {
            // The token travels in the body, not in an Authorization header: the challenge names
            // a scheme of its own.
            res.set_header("WWW-Authenticate", "Token realm=\"tovik-devserver sheet proxy\"");
            return fail(401, "wrong or missing token");
        }
        if (!sheetUrl || format.value_or("") != "jsonarray") {
            return fail(400, "needs sheetUrl and format \"jsonarray\"");
        }
        const std::string docId = _TovikModules::GoogleSheetToCSV::GetDocId(*sheetUrl);
        std::string sheetId = _TovikModules::GoogleSheetToCSV::GetSheetId(*sheetUrl).value_or("");
        if (sheetId.empty()) {
            sheetId = "0";
        }
        // Outside text names a file: only plain ids, so it cannot leave the sheet folder.
        if (!SafeId(docId) || !SafeId(sheetId)) {
            return fail(400, "the sheet link holds no plain document and sheet id");
        }
        const std::string file = docId + "_" + sheetId + ".csv";
        std::ifstream in(options.sheetDir / file, std::ios::binary);
        if (!in) {
            return fail(404, "no sheet " + file);
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string csv = text.str();
        if (csv.starts_with("\xEF\xBB\xBF")) {
            csv.erase(0, 3);
        }
        // A file saved by an editor ends in a line break that an exported sheet does not have.
        if (csv.ends_with("\r\n")) {
            csv.resize(csv.size() - 2);
        } else if (csv.ends_with('\n')) {
            csv.pop_back();
        }
        _TovikModules::CsvRows rows = _TovikModules::GoogleSheetToCSV::ParseCSV(csv, false);
        std::string json = "[";
        for (size_t r = 0; r < rows.size(); ++r) {
            json += r == 0 ? "[" : ",[";
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (c > 0) {
                    json += ',';
                }
                JsonDetail::AppendJsonString(json, rows[r][c]);
            }
            json += ']';
        }
        json += ']';
        res.set_content(json, "application/json");
        seen["rows"] = rows.size();
        Record(req, 200, std::move(seen));
    }
};

DevServer::DevServer(DevServerOptions options) : m_Impl(std::make_unique<Impl>()) {
    m_Impl->options = std::move(options);
    m_Impl->faults = m_Impl->options.faults;
    m_Impl->time = m_Impl->options.time;
    m_Impl->country = m_Impl->options.country;
}

DevServer::~DevServer() {
    Stop();
}

bool DevServer::Start(std::string* error) {
    Impl& s = *m_Impl;
    if (s.thread.joinable()) {
        return true;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (s.options.token.empty()) {
        s.options.token = Engine::BuildSettings::GetOr("sheet.proxy_token", "");
    }
    if (!s.options.recordFile.empty()) {
        s.recordFile.open(s.options.recordFile, std::ios::app);
        if (!s.recordFile) {
            if (error) {
                *error = "cannot write the record file " + s.options.recordFile.string();
            }
            return false;
        }
    }
    // Slow replies and stalled clients hold a thread each; enough of them, and a short read
    // timeout, that a flood of them does not starve the others.
    s.server.new_task_queue = [] {
        return new RecordingThreadPool(THREADS);
    };
    // Only SO_REUSEADDR (a restart binds while old connections linger): the library's default adds
    // SO_REUSEPORT, which lets a second server bind the same port and take half the requests.
    s.server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // What no handler recorded (an unknown path, a request that does not parse) is recorded once
    // its reply is written.
    s.server.set_logger([&s](const httplib::Request& req, const httplib::Response& res) {
        if (!t_Recorded) {
            s.Record(req, res.status, {});
        }
        t_Recorded = false;
    });
    s.server.set_keep_alive_timeout(2);
    s.server.set_read_timeout(READ_TIMEOUT_SECONDS);
    s.server.set_payload_max_length(s.options.maxBodyBytes);
    // A client that waits for "100 Continue" before a body over the cap gets the 413 instead.
    s.server.set_expect_100_continue_handler([&s](const httplib::Request& req, httplib::Response& res) {
        if (s.DeclaredTooLarge(req)) {
            s.TooLarge(req, res);
            return 413;
        }
        return 100;
    });
    // A reply's header and body go out in two writes: without this they wait on the client's
    // delayed acknowledgement.
    s.server.set_tcp_nodelay(true);
    s.server.set_pre_routing_handler(
        [&s](const httplib::Request& req, httplib::Response& res) { return s.BeforeRouting(req, res); });
    s.server.Get(std::string(TIME_PATH), [&s](const auto& req, auto& res) { s.HandleTime(req, res); });
    s.server.Get(std::string(LOCATION_PATH),
                 [&s](const auto& req, auto& res) { s.HandleLocation(req, res); });
    s.server.Post(std::string(TRACKING_PATH),
                  [&s](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) { s.HandleTracking(req, res, reader); });
    s.server.Post(std::string(SHEET_PATH),
                  [&s](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) { s.HandleSheet(req, res, reader); });

    if (s.options.port == 0) {
        s.port = s.server.bind_to_any_port("127.0.0.1");
    } else {
        s.port = s.server.bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
    }
    if (s.port <= 0) {
        if (error) {
            *error = "cannot listen on 127.0.0.1:" + std::to_string(s.options.port) +
                     (s.options.port == 0 ? "" : " (is another server using that port?)");
        }
        return false;
    }
    s.stopping = false;
    s.listenEnded = false;
    s.thread = std::thread([&s] {
        s.server.listen_after_bind();
        s.listenEnded = true;
    });
    // A stop before the loop runs would be lost and the loop would never end.
    while (!s.server.is_running() && !s.listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DevServer::Stop() {
    Impl& s = *m_Impl;
    if (!s.thread.joinable()) {
        return;
    }
    s.stopping = true;
    s.server.stop();
    s.thread.join();
}

int DevServer::Port() const {
    return m_Impl->port;
}

std::string DevServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_Impl->port);
}

void DevServer::SetFault(const std::string& path, std::optional<DevServerFault> fault) {
    std::lock_guard lock(m_Impl->mutex);
    if (fault) {
        m_Impl->faults[path] = *fault;
    } else {
        m_Impl->faults.erase(path);
    }
}

void DevServer::SetTime(std::optional<int64_t> unixSeconds) {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->time = unixSeconds;
}

void DevServer::SetCountry(std::string code) {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->country = std::move(code);
}

std::vector<std::string> DevServer::Records() const {
    std::lock_guard lock(m_Impl->mutex);
    return {m_Impl->records.begin(), m_Impl->records.end()};
}


} // namespace Tovik
