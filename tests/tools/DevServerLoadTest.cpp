// The development server under hostile load: stalled clients, bodies over the cap, and a record
// list that does not grow without end. Raw loopback sockets, so the client does exactly the harm.
#include "common/LoopbackServer.h"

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

} // namespace
