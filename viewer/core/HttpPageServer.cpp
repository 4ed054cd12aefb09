#include "viewer/core/HttpPageServer.h"

#include "viewer/core/GeneratedPages.h"
#include "viewer/core/RequestPath.h"

#include <httplib.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace quill {

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr time_t ConnectionIdleSeconds = 1;  // the shortest keep-alive wait cpp-httplib takes
constexpr time_t ReadTimeoutSeconds = 1;
constexpr time_t WriteTimeoutSeconds = 2;
constexpr time_t ProbeConnectSeconds = 1;
constexpr time_t ProbeReadSeconds = 2;

// SO_REUSEADDR only: cpp-httplib's default SO_REUSEPORT would let a second listener bind the
// same port beside ours.
void LoopbackSocketOptions(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// cpp-httplib listens with a backlog of 5 connections. A page with many pictures, or several
// windows at once, opens more than that before the server accepts them; the kernel then drops
// the further connection requests and the browser waits a second before it tries again. The
// listening socket is a protected member, so a subclass can give it a longer queue.
class LoopbackServer : public httplib::Server {
public:
    bool BindWithQueue(const std::string& host, int port) {
        return bind_to_port(host, port) && ::listen(svr_sock_, SOMAXCONN) == 0;
    }
};

}  // namespace

struct THttpPageServer::Impl {
    explicit Impl(Handler h) : handler(std::move(h)) {}

    void Answer(const httplib::Request& req, httplib::Response& res) {
        TPageRequest request;
        request.Path = DecodeRequestPath(req.target);
        request.Host = req.get_header_value("Host");
        if (req.has_header("Authorization")) request.Authorization = req.get_header_value("Authorization");
        TPageResponse answer;
        try {
            answer = handler(request);
        } catch (const std::exception& error) {
            answer = TPageResponse{500, {{"Content-Type", "text/html"}}, error.what()};
        } catch (...) {
            answer = TPageResponse{500, {{"Content-Type", "text/html"}}, "Internal server error"};
        }
        res.status = answer.Status;
        for (auto& [name, value] : answer.Headers) res.set_header(name, value);
        res.body = std::move(answer.Body);
    }

    Handler handler;
    LoopbackServer server;
    std::thread listener;
    std::mutex stopLock;
    std::mutex stateLock;
    std::condition_variable listenerEnded;
    bool ended = false;
};

THttpPageServer::THttpPageServer(Handler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {
    httplib::Server& server = impl_->server;
    server.set_socket_options(LoopbackSocketOptions);
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(ConnectionIdleSeconds);
    server.set_read_timeout(ReadTimeoutSeconds, 0);
    server.set_write_timeout(WriteTimeoutSeconds, 0);
    Impl* impl = impl_.get();
    // GET and HEAD are answered before routing; POST goes through a route so that its body is
    // read before the answer (an unread body would reset the connection under the answer).
    server.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") return httplib::Server::HandlerResponse::Unhandled;
        impl->Answer(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Post("[\\s\\S]*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Answer(req, res); });
}

THttpPageServer::~THttpPageServer() { Stop(); }

bool THttpPageServer::Bind(std::int32_t port) { return impl_->server.BindWithQueue(LoopbackAddress, port); }

void THttpPageServer::Start() {
    impl_->listener = std::thread([impl = impl_.get()] {
        impl->server.listen_after_bind();
        std::lock_guard guard(impl->stateLock);
        impl->ended = true;
        impl->listenerEnded.notify_all();
    });
}

void THttpPageServer::Stop() {
    std::lock_guard guard(impl_->stopLock);
    if (!impl_->listener.joinable()) return;
    // The listening thread may not run yet, and stop() does nothing until it does: ask again
    // until it has. listen_after_bind returns after its connection threads have finished.
    std::unique_lock state(impl_->stateLock);
    bool asked = false;
    while (!impl_->ended) {
        if (!asked && impl_->server.is_running()) {
            impl_->server.stop();
            asked = true;
        }
        impl_->listenerEnded.wait_for(state, std::chrono::milliseconds(10));
    }
    state.unlock();
    impl_->listener.join();
}

bool ProbeAnswers(std::int32_t port) {
    httplib::Client probe(LoopbackAddress, port);
    probe.set_connection_timeout(ProbeConnectSeconds, 0);
    probe.set_read_timeout(ProbeReadSeconds, 0);
    probe.set_write_timeout(ProbeReadSeconds, 0);
    probe.set_keep_alive(false);
    httplib::Result result = probe.Get(std::string(NavigationPagePath));
    return result && result->status >= 200 && result->status <= 299;
}

}  // namespace quill
