#pragma once
// The page server on the loopback address: an event-driven HTTP server (Boost.Beast on Asio)
// behind a request handler that works on PageRequest and PageResponse. A few threads serve
// any number of connections; GET, HEAD and POST reach the handler alike (HEAD without the body).
// The rules of a request and the framing of answers are in HttpExchange.h.
//
// Connections: a request head must be complete within a few seconds of its first byte (or of
// the previous answer, on a kept connection), whatever pace its bytes come at; a body likewise.
// A connection is kept for further requests when the client asks. When connections reach the
// limit, the one that has waited longest for a head is closed for the new one.

#include "viewer/core/HttpExchange.h"

#include <cstdint>
#include <memory>

namespace quill::viewer {

class HttpPageServer {
public:
    using Handler = PageHandler;

    explicit HttpPageServer(Handler handler);
    // Stops the server first.
    ~HttpPageServer();
    HttpPageServer(const HttpPageServer&) = delete;
    HttpPageServer& operator=(const HttpPageServer&) = delete;

    // Binds and listens on 127.0.0.1:port; false when that fails (the port is held, say).
    // Connections wait in the backlog until Start.
    bool Bind(std::int32_t port);
    // Serves on threads of its own.
    void Start();
    // Returns once the server's threads have ended and every connection is closed: a handler
    // running then finishes its step, nothing waits for a client.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quill::viewer
