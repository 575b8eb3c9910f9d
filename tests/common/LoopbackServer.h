#pragma once
// The development server in-process on a free loopback port, for tests. Pointing the build
// settings at it (in the current engine context) makes the game's endpoints talk to it.
#include "tools/DevServer.h"

#include <string>

namespace TestSupport {

class LoopbackServer {
public:
    explicit LoopbackServer(Tovik::DevServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    Tovik::DevServer& Server() { return m_Server; }
    Tovik::DevServer* operator->() { return &m_Server; }
    std::string BaseUrl() const { return m_Server.BaseUrl(); }
    std::string Url(std::string_view path) const { return BaseUrl() + std::string(path); }

    // time_server.url, location.url, tracking_analytics.url and sheet.proxy_url at this server.
    void PointSettingsHere();
    // A fault on one path, or none.
    void Fault(std::string_view path, std::string_view kind);

private:
    Tovik::DevServer m_Server;
};

// A loopback address nothing listens on.
std::string RefusingUrl();

} // namespace TestSupport
