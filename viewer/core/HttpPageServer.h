#pragma once
// The page server on the loopback address: an event-driven HTTP server (Boost.Beast on Asio)
// behind a request handler that works on PageRequest and PageResponse. A few threads serve
// any number of connections; GET, HEAD and POST reach the handler alike (HEAD without the body).
// The rules of a request are in HttpRequestHead.h (PlanRequest, RefusalForReadError,
// AcceptsDeflate), the framing of answers in HttpExchange.h.
//
// Connections: a request head must be complete within a few seconds of the moment the wait for
// it began (the connection's start, or the previous answer on a kept connection), whatever pace
// its bytes come at; a body likewise. A connection is kept for further requests when the client
// asks. An exception while a connection is served ends that connection (a request it cannot
// read gets 400) and nothing else. When connections pass the limit, the one whose wait for a
// request head began earliest is closed, or, with none waiting, the earliest accepted.
//
// Deferred work: an answer's Deferred work runs on a small worker pool, never on the I/O
// threads (key derivations on a pool of their own, so that other work never waits behind
// them), and the connection goes on once it is done. A bounded number of jobs of each pool
// wait for a worker; past it the request is answered at once with 503 and Retry-After.
// Meanwhile, as long as its request buffer has room, the connection keeps what the client sends
// (a next request) and notices the client ending the connection (its end of sending counts).
// When the client ends it, or the server closes it, the work is dropped while it waits, or asked
// to stop while it runs.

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
    // Lets at most count jobs of deferred work of each kind wait for a worker (64 unless
    // lowered). Before Start.
    void LimitWaitingWork(std::size_t count);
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

// The I/O threads of a page server, and the most deferred work of each kind it runs at once.
unsigned ServerThreadCount();

// Answers the requests in bytes with the server's own connection code, over one end of a
// socket pair whose other end sends bytes and then ends its sending, and returns what the
// server writes until it closes. A request left incomplete gets nothing. The end of sending
// here ends the requests, not the connection: deferred work they leave is still answered.
std::string AnswerRawRequests(std::string_view bytes, std::int32_t port, const PageHandler& handler);

}  // namespace quill::viewer
