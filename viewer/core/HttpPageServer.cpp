#include "viewer/core/HttpPageServer.h"

#include "viewer/core/HttpRequestHead.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace quill::viewer {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr auto HeadDeadline = std::chrono::seconds(5);   // a whole request head, or an idle kept connection
constexpr auto BodyDeadline = std::chrono::seconds(5);   // a whole request body
constexpr auto WriteDeadline = std::chrono::seconds(10); // each piece of an answer
constexpr auto LingerDeadline = std::chrono::seconds(1); // reading what a refused client still sends
constexpr auto AcceptRetryDelay = std::chrono::milliseconds(50);
constexpr std::size_t LingerBytes = 1 << 20;
constexpr unsigned MostServerThreads = 8;
constexpr rlim_t WantedDescriptors = 8192;
constexpr std::size_t MostConnections = 4096;
constexpr std::size_t ReservedDescriptors = 512;  // for the browser engine and everything else

const net::ip::address_v4 Loopback = net::ip::address_v4::loopback();

// Raises the soft descriptor limit towards the hard one (a thousand idle clients must not take
// every descriptor), and returns how many connections the server then keeps at most.
std::size_t ConnectionLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
    const rlim_t wanted = std::min(limit.rlim_max, WantedDescriptors);
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const auto available = limit.rlim_cur == RLIM_INFINITY ? MostConnections : static_cast<std::size_t>(limit.rlim_cur);
    return std::clamp<std::size_t>(available > 2 * ReservedDescriptors ? available - ReservedDescriptors : available / 2,
                                   16, MostConnections);
}

class Connection;

std::vector<std::unique_ptr<net::io_context>> MakeContexts(unsigned count) {
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (unsigned i = 0; i < count; ++i) contexts.push_back(std::make_unique<net::io_context>(1));
    return contexts;
}

std::vector<net::executor_work_guard<net::io_context::executor_type>> KeepRunning(
    const std::vector<std::unique_ptr<net::io_context>>& contexts) {
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    for (const auto& context : contexts) guards.push_back(net::make_work_guard(*context));
    return guards;
}

// What the server's threads share: the handler, the connections and the I/O contexts.
struct ServerState {
    explicit ServerState(PageHandler h) : handler(std::move(h)) {}

    void Accept();
    void Register(const std::shared_ptr<Connection>& connection);
    void Unregister(std::list<std::weak_ptr<Connection>>::iterator at);
    // Closes the connection that has waited longest for a request head.
    void CloseOldestWaiting();

    PageHandler handler;
    std::int32_t port = 0;
    std::size_t maxConnections = MostConnections;
    // Declared before the I/O context: connections still held by its handlers unregister
    // while it is destroyed.
    std::mutex connectionsLock;
    std::list<std::weak_ptr<Connection>> connections;  // in the order they were accepted
    std::size_t connectionCount = 0;

    // One I/O context per thread: a connection's steps all run on the thread that accepted it
    // into its context, with no hand-over between threads on the way.
    unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 2u, MostServerThreads);
    std::vector<std::unique_ptr<net::io_context>> contexts = MakeContexts(threadCount);
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning = KeepRunning(contexts);
    std::size_t nextContext = 0;
    tcp::acceptor acceptor{*contexts.front()};
    net::steady_timer acceptRetry{*contexts.front()};
    std::vector<std::thread> threads;
    std::mutex stopLock;
    bool stopped = false;
};

// One client connection: reads request heads and bodies under their deadlines, answers, and
// keeps the connection or closes it. All its steps run on the one thread of its I/O context.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, ServerState& server)
        : server_(server), stream_(std::move(socket)), buffer_(MaxRequestHeadBytes + MaxRequestBodyBytes) {}
    ~Connection() { server_.Unregister(registration_); }

    void Start() { net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHead(); }); }
    // Closes the socket from any thread; the steps under way end.
    void CloseSoon() {
        net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
    }
    // Closes the socket at once: on the connection's thread, or while no server thread runs.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }
    // True, once, for a connection that waits for a request head: it is then closed, and not
    // chosen again while its close is on its way.
    bool TakeIfWaiting() { return waitingForHead_.exchange(false); }

    std::list<std::weak_ptr<Connection>>::iterator registration_;

private:
    void ReadHead() {
        waitingForHead_ = true;
        parser_.emplace();
        PrepareParser(*parser_);
        stream_.expires_after(HeadDeadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHead(error); });
    }

    void OnHead(beast::error_code error) {
        waitingForHead_ = false;
        if (error) return Refuse(RefusalForReadError(error, true));
        plan_ = PlanRequest(*parser_, server_.port);
        if (plan_.Refusal != 0) return Refuse(plan_.Refusal);
        if (parser_->is_done()) return Answer();
        if (!plan_.ExpectsContinue) return ReadBody();
        stream_.expires_after(WriteDeadline);
        net::async_write(stream_, net::buffer(ContinueText),
                         [self = shared_from_this()](beast::error_code written, std::size_t) {
                             if (written) return self->Close();
                             self->ReadBody();
                         });
    }

    void ReadBody() {
        parser_->body_limit(MaxRequestBodyBytes);
        stream_.expires_after(BodyDeadline);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->Refuse(RefusalForReadError(error, false));
            self->parser_->release();
            self->Answer();
        });
    }

    void Answer() {
        answer_.emplace(CallHandler(server_.handler, plan_.Request), plan_.HeadOnly, plan_.KeepAlive,
                        plan_.ChunkedAllowed, pieces_);
        WriteNext();
    }

    void WriteNext() {
        const auto parts = answer_->Next();
        if (parts[0].empty() && parts[1].empty()) {
            const bool keep = answer_->KeepAlive();
            answer_.reset();
            if (keep) return ReadHead();
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return Close();
        }
        stream_.expires_after(WriteDeadline);
        const std::array<net::const_buffer, 2> buffers = {net::buffer(parts[0].data(), parts[0].size()),
                                                          net::buffer(parts[1].data(), parts[1].size())};
        net::async_write(stream_, buffers, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->Close();
            self->WriteNext();
        });
    }

    // Sends the refusal (none for status 0), then reads and drops what the client still sends
    // for a moment, so that the refusal reaches it before the connection closes.
    void Refuse(int status) {
        if (status == 0) return Close();
        refusal_ = RefusalAnswer(status);
        stream_.expires_after(WriteDeadline);
        net::async_write(stream_, net::buffer(refusal_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->Close();
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->stream_.expires_after(LingerDeadline);
            self->Linger();
        });
    }

    void Linger() {
        if (pieces_.size() < 16384) pieces_.resize(16384);
        stream_.async_read_some(net::buffer(pieces_), [self = shared_from_this()](beast::error_code error, std::size_t n) {
            self->lingered_ += n;
            if (error || self->lingered_ > LingerBytes) return self->Close();
            self->Linger();
        });
    }

    static constexpr std::string_view ContinueText = "HTTP/1.1 100 Continue\r\n\r\n";

    ServerState& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    RequestPlan plan_;
    std::optional<AnswerWriter> answer_;
    std::vector<char> pieces_;  // the pieces of streamed answers, kept for the next request
    std::string refusal_;
    std::size_t lingered_ = 0;
    std::atomic<bool> waitingForHead_{false};
};

}  // namespace

struct HttpPageServer::Impl : ServerState {
    using ServerState::ServerState;
};

void ServerState::Accept() {
    net::io_context& context = *contexts[nextContext++ % contexts.size()];
    acceptor.async_accept(context, [this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (error) {
            // Out of descriptors, most likely: make room and try again shortly.
            CloseOldestWaiting();
            acceptRetry.expires_after(AcceptRetryDelay);
            acceptRetry.async_wait([this](beast::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        auto connection = std::make_shared<Connection>(std::move(socket), *this);
        Register(connection);
        connection->Start();
        Accept();
    });
}

void ServerState::Register(const std::shared_ptr<Connection>& connection) {
    bool full = false;
    {
        std::lock_guard guard(connectionsLock);
        connection->registration_ = connections.insert(connections.end(), connection);
        full = ++connectionCount > maxConnections;
    }
    if (full) CloseOldestWaiting();
}

void ServerState::Unregister(std::list<std::weak_ptr<Connection>>::iterator at) {
    std::lock_guard guard(connectionsLock);
    connections.erase(at);
    --connectionCount;
}

void ServerState::CloseOldestWaiting() {
    // A connection may end on another thread meanwhile: the ones looked at are released only
    // after the lock, since the last release unregisters under it.
    std::vector<std::shared_ptr<Connection>> looked;
    {
        std::lock_guard guard(connectionsLock);
        for (const auto& weak : connections) {
            looked.push_back(weak.lock());
            if (looked.back() && looked.back()->TakeIfWaiting()) {
                looked.back()->CloseSoon();
                break;
            }
        }
    }
}

HttpPageServer::HttpPageServer(Handler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

HttpPageServer::~HttpPageServer() { Stop(); }

bool HttpPageServer::Bind(std::int32_t port) {
    beast::error_code error;
    tcp::acceptor& acceptor = impl_->acceptor;
    if (acceptor.is_open()) acceptor.close(error);
    acceptor.open(tcp::v4(), error);
    // SO_REUSEADDR only (no SO_REUSEPORT): no second listener may bind the same port beside ours.
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(tcp::endpoint(Loopback, static_cast<std::uint16_t>(port)), error);
    // A browser opens many connections at once; the queue holds them until they are accepted.
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        acceptor.close(error);
        return false;
    }
    impl_->port = port;
    return true;
}

void HttpPageServer::Start() {
    impl_->maxConnections = ConnectionLimit();
    impl_->Accept();
    for (auto& context : impl_->contexts) impl_->threads.emplace_back([&context] { context->run(); });
}

void HttpPageServer::Stop() {
    std::lock_guard guard(impl_->stopLock);
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& context : impl_->contexts) context->stop();
    for (auto& thread : impl_->threads) thread.join();
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    // No server thread runs any more: the connections close here, whatever their clients do.
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard connectionsGuard(impl_->connectionsLock);
        for (const auto& weak : impl_->connections)
            if (auto connection = weak.lock()) open.push_back(std::move(connection));
    }
    for (auto& connection : open) connection->Close();
}

}  // namespace quill::viewer
