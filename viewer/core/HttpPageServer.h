#pragma once
// The page server on the loopback address: an event-driven HTTP server (Boost.Beast on Asio)
// behind a request handler that works on PageRequest and PageResponse. A few threads serve
// any number of connections; GET, HEAD and POST reach the handler alike (HEAD without the body).
// The rules of a request and the framing of answers are in HttpExchange.h.
//
// Connections: a request head must be complete within a few seconds of its first byte (or of
// the previous answer, on a kept connection), whatever pace its bytes come at; a body likewise.
// A connection is kept for further requests when the client asks. An answer's Deferred work
// runs on a small worker pool, never on the I/O threads, and the connection goes on once it is
// done. An exception while a connection is served ends that connection (a request it cannot
// read gets 400) and nothing else. When connections pass the limit, the one that has waited
// longest for a request head is closed, or, with none waiting, the earliest accepted.

#include "viewer/core/HttpExchange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
    // Keeps at most count connections (the server's own limit, from the descriptors it may
    // open, still holds). Before Start.
    void LimitConnections(std::size_t count);
    // Serves on threads of its own.
    void Start();
    // The connections open just now, those chosen to be closed included.
    std::size_t ConnectionCount() const;
    // Returns once the server's threads have ended and every connection is closed: a handler
    // running then finishes its step, nothing waits for a client or for deferred work.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The I/O threads of a page server, and the most deferred work it runs at once.
unsigned ServerThreadCount();

// Answers the requests in bytes with the server's own connection code, over one end of a
// socket pair whose other end sends bytes and then ends its sending, and returns what the
// server writes until it closes. A request left incomplete gets nothing.
std::string AnswerRawRequests(std::string_view bytes, std::int32_t port, const PageHandler& handler);

}  // namespace quill::viewer
