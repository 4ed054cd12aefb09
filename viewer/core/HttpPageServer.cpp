#include "viewer/core/HttpPageServer.h"

#include "package/OrderedWork.h"
#include "viewer/core/HttpRequestHead.h"
#include "viewer/core/WorkerPool.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace quill::viewer {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr auto HeadDeadline = std::chrono::seconds(5);   // a whole request head, or an idle kept connection
constexpr auto BodyDeadline = std::chrono::seconds(5);   // a whole request body
constexpr auto WriteDeadline = std::chrono::seconds(10); // each write of an answer
constexpr auto LingerDeadline = std::chrono::seconds(1); // reading what a refused client still sends
constexpr auto AcceptRetryDelay = std::chrono::milliseconds(50);
// Connections accepted in one turn before the context runs their first steps.
constexpr std::size_t MostAcceptsAtOnce = 64;
constexpr std::size_t ReadPieceBytes = 16384;
constexpr std::size_t LingerBytes = 1 << 20;
constexpr std::size_t MostBodyBytesRead = 2 * MaxRequestBodyBytes;  // a body with its chunks' framing
constexpr unsigned MostServerThreads = 8;
constexpr rlim_t WantedDescriptors = 8192;
constexpr std::size_t MostConnections = 4096;
constexpr std::size_t LeastConnections = 16;
constexpr std::size_t ReservedDescriptors = 512;  // for the browser engine and everything else
// Deferred work of one kind waiting for a busy worker; the engine opens a few connections per host.
constexpr std::size_t MostWaitingWork = 64;

const net::ip::address_v4 Loopback = net::ip::address_v4::loopback();

using Clock = std::chrono::steady_clock;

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
                                   LeastConnections, MostConnections);
}

// The answer to a request whose deferred work finds as much work waiting as is let wait.
PageResponse BusyAnswer() {
    PageResponse response;
    response.Status = 503;
    response.SetHeader("Content-Type", "text/html");
    response.SetHeader("Retry-After", "1");
    response.Body = "<HTML><BODY><H2>503 Service Unavailable</H2></BODY></HTML>";
    return response;
}

bool OutOfDescriptors(const beast::error_code& error) {
    return error == net::error::no_descriptors || error == net::error::no_buffer_space ||
           error == net::error::no_memory || error == beast::error_code(ENFILE, beast::system_category());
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

// Lets deferred work hand its answer to a connection's I/O context while the server runs: the
// work may end after the contexts are gone.
struct ResumeGate {
    std::mutex lock;
    bool open = true;
};

// What the server's threads share: the handler, the connections and the I/O contexts.
struct ServerState {
    ServerState(PageHandler h, unsigned threads) : handler(std::move(h)), threadCount(threads) {}

    void Accept();
    void OnAcceptError(const beast::error_code& error);
    void Register(const std::shared_ptr<Connection>& connection);
    void Unregister(std::list<std::weak_ptr<Connection>>::iterator at, bool chosen);
    // Closes the connection whose wait for a request head began earliest, or with none waiting
    // the earliest accepted.
    void CloseOne();

    PageHandler handler;
    std::int32_t port = 0;
    std::size_t maxConnections = MostConnections;
    // Declared before the I/O context: connections still held by its handlers unregister
    // while it is destroyed.
    std::mutex connectionsLock;
    std::list<std::weak_ptr<Connection>> connections;  // in the order they were accepted
    std::size_t connectionCount = 0;
    std::size_t chosenCount = 0;  // connections chosen to close whose close is on its way

    // One I/O context per thread: a connection's steps all run on the thread that accepted it
    // into its context, with no hand-over between threads on the way.
    unsigned threadCount;
    std::vector<std::unique_ptr<net::io_context>> contexts = MakeContexts(threadCount);
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning = KeepRunning(contexts);
    std::size_t nextContext = 0;
    tcp::acceptor acceptor{*contexts.front()};
    net::steady_timer acceptRetry{*contexts.front()};
    // Key derivations wait and run apart from the other deferred work.
    WorkerPool deferredWork{threadCount, MostWaitingWork};
    WorkerPool loginWork{threadCount, MostWaitingWork};
    // The client's end of sending closes its connection while deferred work runs for it.
    bool clientEndDropsWork = true;
    std::shared_ptr<ResumeGate> resumeGate = std::make_shared<ResumeGate>();
    std::vector<std::thread> threads;
    std::mutex stopLock;
    bool stopped = false;
};

// One client connection: reads request heads and bodies under their deadlines, answers, and
// keeps the connection or closes it. All its steps run on the one thread of its I/O context;
// each runs under Guard, so that an exception ends this connection and nothing else.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, ServerState& server)
        : server_(server), stream_(std::move(socket)), buffer_(MaxRequestHeadBytes + MaxRequestBodyBytes),
          resume_(stream_.get_executor()) {
        // Each answer goes out at once, not after the client's delayed acknowledgement of the last.
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
    }
    ~Connection() { server_.Unregister(registration_, state_ == State::Chosen); }

    void Start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Guard([&] { self->ReadHead(); }); });
    }
    // Closes the socket from any thread; the steps under way end.
    void CloseSoon() {
        net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
    }
    // Closes the socket at once and withdraws the deferred work under way: on the connection's
    // thread, or while no server thread runs.
    void Close() noexcept {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
        resume_.cancel();
        if (deferredPool_) deferredPool_->Withdraw(deferred_);
        deferredPool_ = nullptr;
        deferred_.reset();
    }
    // True, once, for a connection chosen to be closed (when onlyWaiting, only one waiting for a
    // request head): it is not chosen again while its close is on its way.
    bool Choose(bool onlyWaiting) {
        State expected = State::WaitingForHead;
        if (state_.compare_exchange_strong(expected, State::Chosen)) return true;
        expected = State::Busy;
        return !onlyWaiting && state_.compare_exchange_strong(expected, State::Chosen);
    }
    bool WaitingForHead() const { return state_ == State::WaitingForHead; }
    // When the present (or last) wait for a request head began.
    Clock::time_point WaitingSince() const { return waitingSince_; }

    std::list<std::weak_ptr<Connection>>::iterator registration_;

private:
    enum class State { Busy, WaitingForHead, Chosen };

    template <class Step>
    void Guard(Step&& step) noexcept {
        try {
            step();
        } catch (...) {
            Fail();
        }
    }

    // A step failed: a 500 when nothing of the answer has gone out, else the connection ends.
    void Fail() noexcept {
        if (!answerStarted_) {
            try {
                return Refuse(500);
            } catch (...) {
            }
        }
        Close();
    }

    // Every state but Chosen gives way to the next.
    void SetState(State next) {
        State now = state_.load();
        while (now != State::Chosen && !state_.compare_exchange_weak(now, next)) {
        }
    }

    // Completion handlers run their step under Guard and hold the connection meanwhile.
    template <class Step>
    auto Then(Step step) {
        return [self = shared_from_this(), step = std::move(step)](auto&&... arguments) mutable {
            self->Guard([&] { step(*self, arguments...); });
        };
    }

    void ReadHead() {
        waitingSince_ = Clock::now();
        SetState(State::WaitingForHead);
        answerStarted_ = false;
        readingHead_ = true;
        headBytes_ = 0;
        bodyBytes_ = 0;
        parser_.emplace();
        PrepareParser(*parser_);
        stream_.expires_after(HeadDeadline);
        Parse();
    }

    // Gives the parser what the buffer holds, reading more until the head (or the whole
    // request) is in.
    void Parse() {
        beast::error_code error;
        try {
            while (!(readingHead_ ? parser_->is_header_done() : parser_->is_done())) {
                if (buffer_.size() == 0) return ReadSome();
                const std::size_t used = parser_->put(buffer_.data(), error);
                buffer_.consume(used);
                (readingHead_ ? headBytes_ : bodyBytes_) += used;
                if (error == http::error::need_more || (!error && used == 0)) return ReadSome();
                if (error) break;
            }
        } catch (const std::exception&) {
            // A field the parser cannot hold (a trailer value near 64 KB, say).
            return Refuse(400);
        }
        if (error) return Refuse(RefusalForReadError(error, readingHead_));
        if (readingHead_) return OnHead();
        parser_->release();
        Answer();
    }

    void ReadSome() {
        // The parser takes the head's fields one by one as they come; the limit is on them all.
        if (readingHead_ && headBytes_ + buffer_.size() >= MaxRequestHeadBytes)
            return Refuse(RefusalForReadError(http::error::header_limit, true));
        // The body's framing (chunk sizes, extensions, trailer fields) counts towards its bound.
        if (!readingHead_ && bodyBytes_ + buffer_.size() >= MostBodyBytesRead)
            return Refuse(RefusalForReadError(http::error::body_limit, false));
        if (buffer_.size() >= buffer_.max_size())
            return Refuse(RefusalForReadError(http::error::buffer_overflow, readingHead_));
        const std::size_t room = std::min(ReadPieceBytes, buffer_.max_size() - buffer_.size());
        stream_.async_read_some(buffer_.prepare(room), Then([](Connection& self, beast::error_code error, std::size_t n) {
            self.buffer_.commit(n);
            if (error) return self.Refuse(RefusalForReadError(error, self.readingHead_));
            self.Parse();
        }));
    }

    void OnHead() {
        SetState(State::Busy);
        plan_ = PlanRequest(*parser_, server_.port);
        if (plan_.Refusal != 0) return Refuse(plan_.Refusal);
        if (parser_->is_done()) return Answer();
        parser_->body_limit(MaxRequestBodyBytes);
        readingHead_ = false;
        if (!plan_.ExpectsContinue) {
            stream_.expires_after(BodyDeadline);
            return Parse();
        }
        stream_.expires_after(WriteDeadline);
        net::async_write(stream_, net::buffer(ContinueText), Then([](Connection& self, beast::error_code error, std::size_t) {
            if (error) return self.Close();
            self.stream_.expires_after(BodyDeadline);
            self.Parse();
        }));
    }

    void Answer() {
        stream_.expires_never();
        PageResponse response = CallHandler(server_.handler, plan_.Request);
        if (response.Deferred) return Defer(std::move(response));
        Send(std::move(response));
    }

    // Runs the work on the server's workers (key derivations on their own); its answer comes
    // back on this connection's thread. When as much work of its kind waits already as may, the
    // request is answered at once instead. Meanwhile a wait that never ends by itself holds the
    // connection, and the client is watched, so that closing the connection (the client, the
    // limit, Stop) still ends it and withdraws the work.
    void Defer(PageResponse deferred) {
        WorkerPool& pool = deferred.DerivesKey ? server_.loginWork : server_.deferredWork;
        deferred_ = pool.Add([work = std::move(deferred.Deferred), gate = server_.resumeGate,
                              connection = weak_from_this(), executor = stream_.get_executor()](std::stop_token token) {
            PageResponse response = RunDeferred(work, token);
            std::lock_guard guard(gate->lock);
            if (!gate->open || token.stop_requested()) return;
            net::post(executor, [connection, response = std::move(response)]() mutable {
                if (auto self = connection.lock()) self->Guard([&] { self->Resume(std::move(response)); });
            });
        });
        if (!deferred_) return Send(BusyAnswer());
        deferredPool_ = &pool;
        // The answer comes back on this thread, so not before this wait has begun.
        resume_.expires_at(net::steady_timer::time_point::max());
        resume_.async_wait([self = shared_from_this()](beast::error_code) {});
        WatchClient();
    }

    // While deferred work runs, what the client sends (a next request) goes into the request
    // buffer as long as it has room, and the client's end of the connection closes it.
    void WatchClient() {
        if (buffer_.size() >= buffer_.max_size()) return;  // the work runs to its answer
        stream_.socket().async_wait(tcp::socket::wait_read,
                                    Then([deferral = deferral_](Connection& self, beast::error_code error) {
                                        if (deferral != self.deferral_) return;  // answered meanwhile
                                        if (error) return self.Close();
                                        self.ReadWhileDeferred();
                                    }));
    }

    void ReadWhileDeferred() {
        tcp::socket& socket = stream_.socket();
        beast::error_code error;
        socket.non_blocking(true, error);
        const std::size_t room = std::min(ReadPieceBytes, buffer_.max_size() - buffer_.size());
        if (!error) buffer_.commit(socket.read_some(buffer_.prepare(room), error));
        if (error == net::error::eof && !server_.clientEndDropsWork) return;
        if (error && error != net::error::would_block && error != net::error::try_again) return Close();
        WatchClient();
    }

    void Resume(PageResponse response) {
        ++deferral_;
        deferredPool_ = nullptr;
        deferred_.reset();
        resume_.cancel();
        beast::error_code ignored;
        stream_.socket().cancel(ignored);  // the watch
        if (!stream_.socket().is_open()) return;
        Send(std::move(response));
    }

    void Send(PageResponse response) {
        answer_.emplace(std::move(response), plan_.HeadOnly, plan_.KeepAlive, plan_.ChunkedAllowed, answerPieces_);
        WriteNext();
    }

    void WriteNext() {
        const auto parts = answer_->Next();
        if (parts[0].empty() && parts[1].empty() && parts[2].empty()) {
            const bool keep = answer_->KeepAlive();
            answer_.reset();
            if (keep) return ReadHead();
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return Close();
        }
        answerStarted_ = true;
        stream_.expires_after(WriteDeadline);
        const std::array<net::const_buffer, 3> buffers = {net::buffer(parts[0].data(), parts[0].size()),
                                                          net::buffer(parts[1].data(), parts[1].size()),
                                                          net::buffer(parts[2].data(), parts[2].size())};
        net::async_write(stream_, buffers, Then([](Connection& self, beast::error_code error, std::size_t) {
            if (error) return self.Close();
            self.WriteNext();
        }));
    }

    // Sends the refusal (none for status 0), then reads and drops what the client still sends
    // for a moment, so that the refusal reaches it before the connection closes.
    void Refuse(int status) {
        if (status == 0) return Close();
        SetState(State::Busy);
        answerStarted_ = true;
        refusal_ = RefusalAnswer(status);
        stream_.expires_after(WriteDeadline);
        net::async_write(stream_, net::buffer(refusal_), Then([](Connection& self, beast::error_code error, std::size_t) {
            if (error) return self.Close();
            beast::error_code ignored;
            self.stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self.stream_.expires_after(LingerDeadline);
            self.Linger();
        }));
    }

    // What the client still sends goes into the request buffer and is dropped there.
    void Linger() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(ReadPieceBytes), Then([](Connection& self, beast::error_code error, std::size_t n) {
            self.lingered_ += n;
            if (error || self.lingered_ > LingerBytes) return self.Close();
            self.Linger();
        }));
    }

    static constexpr std::string_view ContinueText = "HTTP/1.1 100 Continue\r\n\r\n";

    ServerState& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;  // the bytes read and not yet parsed; bounded
    net::steady_timer resume_;   // held while deferred work runs
    WorkerPool* deferredPool_ = nullptr;
    WorkerPool::Ticket deferred_;  // the deferred work under way
    unsigned deferral_ = 0;        // counts the deferred answers come back, to end the watch of each
    std::optional<RequestParser> parser_;
    bool readingHead_ = true;
    std::size_t headBytes_ = 0;  // of the head, taken by the parser so far
    std::size_t bodyBytes_ = 0;  // of the body with its framing, likewise
    RequestPlan plan_;
    std::optional<AnswerWriter> answer_;
    std::vector<char> answerPieces_;  // the piece of a streamed answer being sent, kept for the next
    bool answerStarted_ = false;      // bytes of the current answer have gone out
    std::string refusal_;
    std::size_t lingered_ = 0;
    std::atomic<State> state_{State::Busy};
    std::atomic<Clock::time_point> waitingSince_{};
};

void RunContext(net::io_context& context) {
    // Every connection's step catches its own errors; anything else ends no more than the
    // handler it came from.
    for (;;) {
        try {
            context.run();
            return;
        } catch (...) {
        }
    }
}

}  // namespace

unsigned ServerThreadCount() { return std::clamp(quill::WorkerThreadCount(), 2u, MostServerThreads); }

struct HttpPageServer::Impl : ServerState {
    explicit Impl(PageHandler h) : ServerState(std::move(h), ServerThreadCount()) {}
    std::size_t wantedConnections = MostConnections;
};

// Waits until a connection can be accepted and only then accepts it, so that no accepted socket
// ever waits in a queued handler: one the contexts stopped before it ran would stay open after
// Stop(). The queue's connections end with the listening socket.
void ServerState::Accept() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code error) {
        if (error == net::error::operation_aborted) return;
        for (std::size_t accepted = 0; !error && accepted < MostAcceptsAtOnce; ++accepted) {
            tcp::socket socket(*contexts[nextContext % contexts.size()]);
            acceptor.accept(socket, error);
            if (error) break;
            ++nextContext;
            try {
                auto connection = std::make_shared<Connection>(std::move(socket), *this);
                Register(connection);
                connection->Start();
            } catch (...) {
                // Out of memory: the socket closes with the connection that could not be made.
            }
        }
        if (error && error != net::error::would_block && error != net::error::try_again &&
            error != net::error::connection_aborted)
            return OnAcceptError(error);
        Accept();
    });
}

void ServerState::OnAcceptError(const beast::error_code& error) {
    if (OutOfDescriptors(error)) {
        // The descriptors ran out below the limit: it comes down to the connections open, and
        // one of them makes room.
        {
            std::lock_guard guard(connectionsLock);
            maxConnections = std::min(maxConnections, std::max(connectionCount - chosenCount, LeastConnections));
        }
        CloseOne();
    }
    acceptRetry.expires_after(AcceptRetryDelay);
    acceptRetry.async_wait([this](beast::error_code waited) {
        if (!waited) Accept();
    });
}

void ServerState::Register(const std::shared_ptr<Connection>& connection) {
    bool full = false;
    {
        std::lock_guard guard(connectionsLock);
        connection->registration_ = connections.insert(connections.end(), connection);
        ++connectionCount;
        full = connectionCount - chosenCount > maxConnections;
    }
    if (full) CloseOne();
}

void ServerState::Unregister(std::list<std::weak_ptr<Connection>>::iterator at, bool chosen) {
    std::lock_guard guard(connectionsLock);
    connections.erase(at);
    --connectionCount;
    if (chosen) --chosenCount;
}

void ServerState::CloseOne() {
    // A connection may end on another thread meanwhile: the ones looked at are released only
    // after the lock, since the last release unregisters under it.
    std::vector<std::shared_ptr<Connection>> looked;
    std::lock_guard guard(connectionsLock);
    looked.reserve(connectionCount);
    for (const auto& weak : connections)
        if (auto connection = weak.lock()) looked.push_back(std::move(connection));
    const auto close = [this](Connection& connection) {
        ++chosenCount;
        connection.CloseSoon();
    };
    std::vector<std::pair<Clock::time_point, Connection*>> waiting;
    for (const auto& connection : looked)
        if (connection->WaitingForHead()) waiting.emplace_back(connection->WaitingSince(), connection.get());
    std::sort(waiting.begin(), waiting.end());
    for (const auto& [since, connection] : waiting)
        if (connection->Choose(true)) return close(*connection);
    for (const auto& connection : looked)
        if (connection->Choose(false)) return close(*connection);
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
    // Accept() takes what is queued and stops at would_block.
    if (!error) acceptor.non_blocking(true, error);
    if (error) {
        acceptor.close(error);
        return false;
    }
    impl_->port = port;
    return true;
}

void HttpPageServer::LimitConnections(std::size_t count) { impl_->wantedConnections = std::max<std::size_t>(count, 1); }

void HttpPageServer::LimitWaitingWork(std::size_t count) {
    impl_->deferredWork.LimitWaiting(count);
    impl_->loginWork.LimitWaiting(count);
}

std::size_t HttpPageServer::ConnectionCount() const {
    std::lock_guard guard(impl_->connectionsLock);
    return impl_->connectionCount;
}

void HttpPageServer::Start() {
    impl_->maxConnections = std::min(impl_->wantedConnections, ConnectionLimit());
    impl_->Accept();
    for (auto& context : impl_->contexts) impl_->threads.emplace_back([&context] { RunContext(*context); });
}

void HttpPageServer::Stop() {
    std::lock_guard guard(impl_->stopLock);
    if (impl_->stopped) return;
    impl_->stopped = true;
    {
        std::lock_guard gate(impl_->resumeGate->lock);
        impl_->resumeGate->open = false;
    }
    impl_->deferredWork.Stop();
    impl_->loginWork.Stop();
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

std::string AnswerRawRequests(std::string_view bytes, std::int32_t port, const PageHandler& handler) {
    ServerState server(handler, 1);
    server.port = port;
    server.keepRunning.clear();  // the context runs until the exchange has ended
    server.clientEndDropsWork = false;  // the client ends its sending after its requests
    net::io_context& context = *server.contexts.front();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    net::local::stream_protocol::socket client(context);
    client.assign(net::local::stream_protocol(), ends[0]);
    tcp::socket served(context);
    served.assign(tcp::v4(), ends[1]);
    auto connection = std::make_shared<Connection>(std::move(served), server);
    server.Register(connection);
    connection->Start();
    connection.reset();

    net::async_write(client, net::buffer(bytes.data(), bytes.size()), [&client](beast::error_code, std::size_t) {
        beast::error_code ignored;
        client.shutdown(net::socket_base::shutdown_send, ignored);
    });
    std::string written;
    std::array<char, 65536> piece;
    std::function<void()> readMore = [&] {
        client.async_read_some(net::buffer(piece), [&](beast::error_code error, std::size_t n) {
            written.append(piece.data(), n);
            if (!error) readMore();
        });
    };
    readMore();
    context.restart();  // stopped when its work guard went
    context.run();
    return written;
}

}  // namespace quill::viewer
