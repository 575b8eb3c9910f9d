/*
 * Ties a development server's running time to an object: the constructor starts it, and the
 * destructor stops it. PointSettingsHere and Fault act on that running server, while RefusingUrl
 * needs none and only builds an address.
 */
#include "common/LoopbackServer.h"

#include "engine/store/BuildSettings.h"

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {
namespace {

Tovik::DevServerOptions OnFreePort(Tovik::DevServerOptions options) {
    // Overrides the caller's port; 0 is the usual request for a system-chosen one.
    options.port = 0;
    return options;
}

} // namespace

LoopbackServer::LoopbackServer(Tovik::DevServerOptions options) : m_Server(OnFreePort(std::move(options))) {
    std::string error;
    if (!m_Server.Start(&error)) {
        // Throwing here means ~LoopbackServer does not run, so its Stop is not called.
        throw std::runtime_error("loopback server: " + error);
    }
}

LoopbackServer::~LoopbackServer() {
    m_Server.Stop();
}

void LoopbackServer::PointSettingsHere() {
    for (const char* key : {"time_server.url", "location.url", "tracking_analytics.url", "sheet.proxy_url"}) {
        Engine::BuildSettings::Set(key, BaseUrl());
    }
}

void LoopbackServer::Fault(std::string_view path, std::string_view kind) {
    std::optional<Tovik::DevServerFault> fault = Tovik::DevServerFault::Parse(kind);
    // An empty kind skips this check; any other kind must be one that Parse accepts.
    if (!kind.empty() && !fault) {
        throw std::invalid_argument("no fault kind " + std::string(kind));
    }
    m_Server.SetFault(std::string(path), fault);
}

std::string RefusingUrl() {
    // A port bound and closed again is free, and nothing listens there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port zero, so bind picks one and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
}

} // namespace TestSupport
