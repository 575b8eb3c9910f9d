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

} // namespace

std::optional<DevServerFault> DevServerFault::Parse(std::string_view text) {
    DevServerFault fault;
    if (text == "500") {
        fault.kind = Kind::Status500;
    } else if (text == "garbage") {
        fault.kind = Kind::Garbage;
    } else if (text == "null") {
        fault.kind = Kind::Null;
    } else if (text == "drop") {
        fault.kind = Kind::Drop;
    } else if (text == "huge") {
        fault.kind = Kind::Huge;
    } else if (text.starts_with("slow:")) {
        std::string_view ms = text.substr(5);
        auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), fault.slowMs);
        if (ec != std::errc() || end != ms.data() + ms.size() || fault.slowMs < 0) {
            return std::nullopt;
        }
        fault.kind = Kind::Slow;
    } else {
        return std::nullopt;
    }
    return fault;
}

std::string DevServerFault::Text() const {
    switch (kind) {
    case Kind::Status500:
        return "500";
    case Kind::Garbage:
        return "garbage";
    case Kind::Null:
        return "null";
    case Kind::Slow:
        return "slow:" + std::to_string(slowMs);
    case Kind::Drop:
        return "drop";
    case Kind::Huge:
        return "huge";
    }
    return {};
}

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
    std::vector<std::string> records;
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
        std::string text = boost::json::serialize(line);
        std::lock_guard lock(mutex);
        if (recordFile.is_open()) {
            recordFile << text << '\n' << std::flush;
        }
        records.push_back(std::move(text));
    }

    // Sleeps in short steps so a stop does not wait out a slow reply.
    void Sleep(int ms) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

    void HandleTracking(const httplib::Request& req, httplib::Response& res) {
        boost::json::object form;
        for (const auto& [name, value] : req.params) {
            form[name] = value;
        }
        res.set_content("ok", "text/plain");
        Record(req, 200, {{"form", std::move(form)}});
    }

    void HandleSheet(const httplib::Request& req, httplib::Response& res) {
        boost::system::error_code ec;
        boost::json::value body = boost::json::parse(req.body, ec);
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
    // Slow replies hold a thread each; enough of them that they do not starve the others.
    s.server.new_task_queue = [] {
        return new httplib::ThreadPool(32);
    };
    s.server.set_keep_alive_timeout(2);
    // A reply's header and body go out in two writes: without this they wait on the client's
    // delayed acknowledgement.
    s.server.set_tcp_nodelay(true);
    s.server.set_pre_routing_handler(
        [&s](const httplib::Request& req, httplib::Response& res) { return s.ApplyFault(req, res); });
    s.server.Get(std::string(TIME_PATH), [&s](const auto& req, auto& res) { s.HandleTime(req, res); });
    s.server.Get(std::string(LOCATION_PATH),
                 [&s](const auto& req, auto& res) { s.HandleLocation(req, res); });
    s.server.Post(std::string(TRACKING_PATH),
                  [&s](const auto& req, auto& res) { s.HandleTracking(req, res); });
    s.server.Post(std::string(SHEET_PATH), [&s](const auto& req, auto& res) { s.HandleSheet(req, res); });

    if (s.options.port == 0) {
        s.port = s.server.bind_to_any_port("127.0.0.1");
    } else {
        s.port = s.server.bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
    }
    if (s.port <= 0) {
        if (error) {
            *error = "cannot listen on 127.0.0.1:" + std::to_string(s.options.port);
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
    return m_Impl->records;
}

const char* DevServer::Usage() {
    return "usage: tovik-devserver [--port N] [--time UNIX_SECONDS] [--country CC] [--token TOKEN]\n"
           "                       [--sheet-dir DIR] [--record FILE] [--fault PATH=KIND]...\n"
           "  serves on 127.0.0.1 only; --port 0 picks a free port. The first line printed is the port.\n"
           "  PATH: /helper/get_time_utc, /json/, /sendAnalyticEvent.php, /sheet\n"
           "  KIND: 500, garbage, null, slow:MS, drop, huge\n";
}

int DevServer::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    DevServerOptions options;
    auto usage = [&](const std::string& why) {
        err << "tovik-devserver: " << why << "\n" << Usage();
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        if (flag == "--help") {
            out << Usage();
            return 0;
        }
        if (size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return usage(flag + " needs a value");
        }
        auto integer = [&](auto& into) {
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), into);
            return ec == std::errc() && end == value.data() + value.size();
        };
        if (flag == "--port") {
            if (!integer(options.port) || options.port < 0 || options.port > 65535) {
                return usage("--port needs a port number");
            }
        } else if (flag == "--time") {
            int64_t t = 0;
            if (!integer(t)) {
                return usage("--time needs Unix seconds");
            }
            options.time = t;
        } else if (flag == "--country") {
            if (value.size() != 2 || !std::isalpha(static_cast<unsigned char>(value[0])) ||
                !std::isalpha(static_cast<unsigned char>(value[1]))) {
                return usage("--country needs a two-letter code");
            }
            options.country = value;
        } else if (flag == "--token") {
            options.token = value;
        } else if (flag == "--sheet-dir") {
            options.sheetDir = value;
        } else if (flag == "--record") {
            options.recordFile = value;
        } else if (flag == "--fault") {
            size_t eq = value.find('=');
            std::optional<DevServerFault> fault =
                eq == std::string::npos ? std::nullopt : DevServerFault::Parse(value.substr(eq + 1));
            if (!fault || eq == 0) {
                return usage("--fault needs PATH=KIND, KIND one of 500, garbage, null, slow:MS, drop, huge");
            }
            options.faults[value.substr(0, eq)] = *fault;
        } else {
            return usage("unknown flag " + flag);
        }
    }

    // The signals are taken by this thread alone: block them before the server's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DevServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        err << "tovik-devserver: " << error << "\n";
        return 1;
    }
    out << server.Port() << "\n"
        << "tovik-devserver: serving " << server.BaseUrl() << " (Ctrl-C stops it)" << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}

} // namespace Tovik
