#pragma once
// The page server on the loopback address: cpp-httplib behind a request handler that works on
// TPageRequest and TPageResponse. One request per connection; GET, HEAD and POST reach the
// handler alike (HEAD without the body). A handler that throws gives status 500 with the
// error's text as the body.

#include "viewer/core/PageRequest.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quill {

class THttpPageServer {
public:
    using Handler = std::function<TPageResponse(const TPageRequest&)>;

    explicit THttpPageServer(Handler handler);
    // Stops the server first.
    ~THttpPageServer();
    THttpPageServer(const THttpPageServer&) = delete;
    THttpPageServer& operator=(const THttpPageServer&) = delete;

    // Binds and listens on 127.0.0.1:port; false when that fails (the port is held, say).
    // Connections wait in the backlog until Start.
    bool Bind(std::int32_t port);
    // Serves on a listening thread of its own.
    void Start();
    // Stops listening and returns once the listening thread and every connection thread have
    // ended; a request in progress is answered first. An idle connection is given up after at
    // most about a second.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sends GET "/navigation_bar/navigate.h" to 127.0.0.1:port with short connect and read
// time-outs. True when the answer came with a success status (2xx); any failure or time-out
// counts as false.
bool ProbeAnswers(std::int32_t port);

}  // namespace quill
