// The development server at the socket: hostile load (stalled clients, bodies over the cap, a
// record list that does not grow without end), what it answers to requests it does not serve, its
// record read back by a standard JSON reader, and a port it does not share. Raw loopback sockets,
// so the client sends exactly the bytes under test.
#include "common/AppProcess.h"
#include "common/LoopbackServer.h"
#include "common/TempDir.h"

#include <boost/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class Connection {
public:
    explicit Connection(int port) : m_Fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Connected = ::connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(m_Fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connected() const { return m_Connected; }

    // False once the server has closed its side.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // What the server sends until it closes the connection, or until `limit` runs out (then
    // `closed` is false).
    std::string ReadToClose(std::chrono::milliseconds limit, bool* closed = nullptr) {
        const auto until = Clock::now() + limit;
        std::string text;
        char buffer[4096];
        while (Clock::now() < until) {
            pollfd fd{m_Fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (::poll(&fd, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) {
                continue;
            }
            ssize_t got = ::recv(m_Fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                if (closed) {
                    *closed = true;
                }
                return text;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
        if (closed) {
            *closed = false;
        }
        return text;
    }

private:
    int m_Fd;
    bool m_Connected = false;
};

std::string Post(std::string_view path, std::string_view body) {
    return "POST " + std::string(path) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

TEST(DevServerLoad, StalledClientsAreClosedAndDoNotStarveANormalRequest) {
    TestSupport::LoopbackServer server;
    const int port = server->Port();
    std::vector<std::unique_ptr<Connection>> stalled;
    for (int i = 0; i < 64; ++i) {
        stalled.push_back(std::make_unique<Connection>(port));
        ASSERT_TRUE(stalled.back()->Connected());
        // A request line and half a header, then nothing.
        ASSERT_TRUE(stalled.back()->Send("GET /json/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a"));
    }

    Connection normal(port);
    ASSERT_TRUE(
        normal.Send("GET /helper/get_time_utc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    // Within the time a stalled client is given: a free thread answered it, not a timed-out one.
    const std::string reply =
        normal.ReadToClose(std::chrono::seconds(Tovik::DevServer::READ_TIMEOUT_SECONDS), &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;

    // Every stalled client is let go once the read timeout runs out.
    for (auto& connection : stalled) {
        connection->ReadToClose(std::chrono::seconds(Tovik::DevServer::READ_TIMEOUT_SECONDS * 5), &closed);
        EXPECT_TRUE(closed);
    }
}

TEST(DevServerLoad, BodiesOverTheCapAre413WithoutBeingRead) {
    Tovik::DevServerOptions options;
    options.maxBodyBytes = 4096;
    TestSupport::LoopbackServer server(options);
    const int port = server->Port();
    const std::string path(Tovik::DevServer::TRACKING_PATH);

    struct Case {
        const char* name;
        std::string request;
        int status;
        bool headersOnly = false;
    };
    const std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    auto chunked = [&](size_t bytes) {
        std::string request = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (size_t sent = 0; sent < bytes; sent += 1024) {
            request += "400\r\n" + std::string(1024, 'x') + "\r\n";
        }
        return request + "0\r\n\r\n";
    };
    const Case cases[] = {
        // Only the headers are sent: the answer cannot have waited for the body.
        {"declared one over", head + "Content-Length: 4097\r\n\r\n", 413, true},
        {"declared far over", head + "Content-Length: 1073741824000\r\n\r\n", 413, true},
        {"waits for 100 Continue", head + "Content-Length: 1000000\r\nExpect: 100-continue\r\n\r\n", 413,
         true},
        {"at the cap", Post(path, "a=" + std::string(4094, 'x')), 200},
        {"chunked at the cap", chunked(4096), 200},
        {"chunked over the cap", chunked(5120), 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        ASSERT_TRUE(connection.Send(c.request));
        // Without a body to wait for, the answer comes before a read of one could have timed out.
        const auto limit = c.headersOnly
                               ? std::chrono::milliseconds(Tovik::DevServer::READ_TIMEOUT_SECONDS * 500)
                               : std::chrono::milliseconds(20000);
        const std::string reply = connection.ReadToClose(limit);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(c.status))) << reply.substr(0, 200);
    }

    // A chunked body without end is cut off near the cap: the server stops reading long before
    // the client stops sending.
    Connection endless(port);
    ASSERT_TRUE(endless.Send(head + "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    size_t sent = 0;
    constexpr size_t LIMIT = size_t{256} << 20;
    while (sent < LIMIT && endless.Send(chunk)) {
        sent += chunk.size();
    }
    EXPECT_LT(sent, LIMIT);
}

TEST(DevServerLoad, TheRecordListKeepsTheNewest) {
    Tovik::DevServerOptions options;
    options.maxRecords = 3;
    TestSupport::LoopbackServer server(options);
    for (int i = 1; i <= 5; ++i) {
        Connection connection(server->Port());
        ASSERT_TRUE(connection.Send(Post(Tovik::DevServer::TRACKING_PATH, "n=" + std::to_string(i))));
        ASSERT_TRUE(connection.ReadToClose(std::chrono::seconds(20)).starts_with("HTTP/1.1 200"));
    }
    const std::vector<std::string> records = server->Records();
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(records[static_cast<size_t>(i)].find("\"n\":\"" + std::to_string(i + 3) + "\""),
                  std::string::npos)
            << records[static_cast<size_t>(i)];
    }
}

std::string Get(std::string_view method, std::string_view path) {
    return std::string(method) + " " + std::string(path) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

TEST(DevServerProtocol, EveryRequestIsOneRecordLineThatAStandardReaderReads) {
    TestSupport::TempDir dir;
    Tovik::DevServerOptions options;
    options.recordFile = dir / "record.jsonl";
    options.token = "rightToken";
    TestSupport::LoopbackServer server(options);

    struct Case {
        std::string request;
        int status;
        std::string header; // a header line the reply must hold
    };
    const std::string sheetBody = R"({"token":"wrong","sheetUrl":"x","format":"jsonarray"})";
    const Case cases[] = {
        // Form values that are not UTF-8, percent-encoded and raw.
        {Post(Tovik::DevServer::TRACKING_PATH, "bad=%ff%fe&ok=caf%c3%a9&cut=ab%c3&raw=\xff\xfe"), 200, ""},
        {Get("GET", "/nowhere"), 404, ""},
        {Get("GET", "/x%ff%c3"), 404, ""},
        {Get("GET", Tovik::DevServer::TRACKING_PATH), 405, "Allow: POST\r\n"},
        {Get("DELETE", Tovik::DevServer::TIME_PATH), 405, "Allow: GET, HEAD\r\n"},
        {Get("HEAD", Tovik::DevServer::LOCATION_PATH), 200, ""},
        {"POST /sheet HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
         "Content-Length: " +
             std::to_string(sheetBody.size()) + "\r\n\r\n" + sheetBody,
         401, "WWW-Authenticate: Token realm="},
        {"NOT A REQUEST\r\n\r\n", 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        Connection connection(server->Port());
        ASSERT_TRUE(connection.Send(c.request));
        const std::string reply = connection.ReadToClose(std::chrono::seconds(20));
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(c.status))) << reply;
        EXPECT_NE(reply.find(c.header), std::string::npos) << reply;
    }

    // Strict UTF-8 and strict JSON, line by line.
    TestSupport::AppRun read = TestSupport::RunPython(
        "import json, sys\n"
        "lines = open(sys.argv[1], 'rb').read().split(b'\\n')\n"
        "assert lines.pop() == b''\n"
        "print(json.dumps([json.loads(line.decode('utf-8')) for line in lines]))\n",
        {options.recordFile.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const boost::json::array records = boost::json::parse(read.out).as_array();
    ASSERT_EQ(records.size(), std::size(cases)) << read.out;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].at("status"), cases[i].status) << records[i];
    }
    const boost::json::object& form = records[0].at("form").as_object();
    EXPECT_EQ(form.at("ok"), "café");
    EXPECT_EQ(form.at("cut"), "ab\xEF\xBF\xBD");
    for (const char* name : {"bad", "raw"}) {
        EXPECT_TRUE(form.at(name).as_string().starts_with("\xEF\xBF\xBD")) << form.at(name);
    }
    EXPECT_EQ(records[2].at("path"), "/x\xEF\xBF\xBD\xEF\xBF\xBD"); // two broken sequences
    EXPECT_EQ(records[6].at("token"), "wrong");
}

TEST(DevServerProtocol, ASecondServerOnAPortInUseFailsInsteadOfSharingIt) {
    TestSupport::LoopbackServer first;
    const std::string port = std::to_string(first->Port());

    Tovik::DevServerOptions options;
    options.port = first->Port();
    Tovik::DevServer second(options);
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_TRUE(error.starts_with("cannot listen on 127.0.0.1:" + port)) << error;

    TestSupport::AppRun app = TestSupport::RunApp("tovik-devserver", {"--port", port}, {}, std::chrono::seconds(20));
    EXPECT_EQ(app.exitCode, 1);
    EXPECT_EQ(app.out, "");
    EXPECT_TRUE(app.err.starts_with("tovik-devserver: cannot listen on 127.0.0.1:" + port)) << app.err;
    EXPECT_EQ(std::count(app.err.begin(), app.err.end(), '\n'), 1) << app.err;

    // Every request still reaches the one server.
    for (int i = 0; i < 20; ++i) {
        Connection connection(first->Port());
        ASSERT_TRUE(connection.Send(Get("GET", Tovik::DevServer::TIME_PATH)));
        EXPECT_TRUE(connection.ReadToClose(std::chrono::seconds(20)).starts_with("HTTP/1.1 200"));
    }
    EXPECT_EQ(first->Records().size(), 20u);
}

} // namespace
