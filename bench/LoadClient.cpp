/*
 * Puts HTTP load on a server at the loopback address with Boost.Asio and Beast. RunLoad spreads
 * asynchronous connections over at most four threads, each thread with its own io_context, and
 * FetchOnce makes one exchange and returns its answer. A Connection cycles Next, an optional
 * connect, Send, Read and Check, then either waits for the server to close or moves on with
 * Advance, until the shared end time passes. Every handler holds a shared_ptr to its Connection,
 * so the Connection stays alive while an operation is pending. Results go to a per-thread Tally,
 * written only by that context's thread, and RunLoad merges the tallies after joining the threads.
 */
#include "bench/LoadClient.h"

#include "viewer/core/EbookManager.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace quill::bench {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

// Set once in Next, so one deadline covers the connect, send, read and any wait for the server's
// close of a single exchange.
constexpr auto RequestDeadline = std::chrono::seconds(10);
// Bodies up to 1 GiB are accepted instead of the parser's smaller default limit.
constexpr std::size_t LargestBody = std::size_t{1} << 30;
// When there are more connections than this, they share the threads round-robin.
constexpr int MostClientThreads = 4;

// What one client thread gathers.
struct Tally {
    // Time from the start of each passed exchange, any connect included, to its checked answer.
    std::vector<float> LatenciesMs;
    std::size_t Passed = 0;
    std::size_t Failed = 0;
    std::string FirstFailure;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // exchanges and tally are held by reference. Both must outlive every pending operation, which
    // RunLoad ensures by joining its threads before they go out of scope.
    Connection(asio::io_context& io, tcp::endpoint server, const std::vector<Expected>& exchanges, std::size_t first,
               bool closeEach, Clock::time_point end, Tally& tally)
        : stream_(io), server_(server), exchanges_(exchanges), next_(first), closeEach_(closeEach), end_(end),
          tally_(tally) {}

    void Next() {
        // Past the end time no new operation starts. Once no handler is left, the context's run
        // returns and the Connection is freed.
        if (Clock::now() >= end_) return;
        started_ = Clock::now();
        stream_.expires_after(RequestDeadline);
        // A kept-alive socket skips the connect. After Close, or on the first call, the socket is
        // closed, so a new connection is made.
        if (stream_.socket().is_open()) return Send();
        stream_.async_connect(server_, [self = shared_from_this()](beast::error_code error) {
            if (error) return self->Fail("connect: " + error.message());
            // Turns off Nagle's algorithm so that small requests go out at once.
            self->stream_.socket().set_option(tcp::no_delay(true));
            self->Send();
        });
    }

private:
    void Send() {
        // The buffer refers into exchanges_, which stays alive and unchanged for the whole write.
        const std::string& request = exchanges_[next_].Request;
        asio::async_write(stream_, asio::buffer(request), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->Fail("send: " + error.message());
            self->Read();
        });
    }

    void Read() {
        // A Beast parser handles one message, so each answer gets a fresh one.
        parser_.emplace();
        parser_->body_limit(LargestBody);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->Fail("read: " + error.message());
            self->Check();
        });
    }

    void Check() {
        const auto& answer = parser_->get();
        const Expected& expected = exchanges_[next_];
        // The checks run in order: status, then the refusal text anywhere in the body, then an
        // exact byte comparison. The first mismatch records the request's first line.
        if (answer.result_int() != static_cast<unsigned>(expected.Status))
            return Fail("status " + std::to_string(answer.result_int()) + " for " + FirstLine(expected.Request));
        if (answer.body().find(viewer::TransactionNotInitiatedText) != std::string::npos)
            return Fail("the refusal text for " + FirstLine(expected.Request));
        if (answer.body() != expected.Body) return Fail("another body for " + FirstLine(expected.Request));
        // Only passed exchanges record a latency, so failures never enter the percentiles.
        tally_.LatenciesMs.push_back(std::chrono::duration<float, std::milli>(Clock::now() - started_).count());
        ++tally_.Passed;
        // In close mode, or when the server drops keep-alive, the next exchange waits until the
        // server ends the connection.
        if (closeEach_ || !answer.keep_alive()) return AwaitClose();
        Advance();
    }

    // The server closes first, as a browser lets it after Connection: close.
    void AwaitClose() {
        stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            // Any bytes still arriving are read and discarded. The first error, normally end of
            // stream, ends the wait.
            if (!error) return self->AwaitClose();
            self->Close();
            self->Advance();
        });
    }

    void Fail(const std::string& what) {
        ++tally_.Failed;
        // Only the first failure's text is kept per thread. Later failures are just counted.
        if (tally_.FirstFailure.empty()) tally_.FirstFailure = what;
        // After a failure the next exchange starts on a new connection, so the loop keeps going
        // until the end time.
        Close();
        Advance();
    }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
        // Stale bytes from the old connection must not be parsed as part of the next answer.
        buffer_.clear();
    }

    void Advance() {
        // Wraps around, so a connection keeps cycling through all exchanges for as long as the run
        // lasts.
        next_ = (next_ + 1) % exchanges_.size();
        Next();
    }

    static std::string FirstLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

    beast::tcp_stream stream_;
    tcp::endpoint server_;
    const std::vector<Expected>& exchanges_;
    std::size_t next_;
    bool closeEach_;
    Clock::time_point end_;
    Tally& tally_;
    Clock::time_point started_;
    beast::flat_buffer buffer_;
    char drain_[512];
    std::optional<http::response_parser<http::string_body>> parser_;
};

double Percentile(const std::vector<float>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    // Nearest rank without interpolation: with 200 sorted values, 0.99 gives index 198. The index
    // is capped at the last element for fractions that reach the end.
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(sorted.size())))];
}

}  // namespace

LoadFigures RunLoad(int port, const std::vector<Expected>& exchanges, int connections, bool closeEach,
                    std::chrono::milliseconds duration) {
    if (exchanges.empty() || connections < 1) throw std::invalid_argument("nothing to load");
    const tcp::endpoint server(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    const int threads = std::min(connections, MostClientThreads);
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    // A concurrency hint of 1, since each context is run by exactly one thread.
    for (int t = 0; t < threads; ++t) contexts.push_back(std::make_unique<asio::io_context>(1));
    const auto start = Clock::now();
    const auto end = start + duration;
    for (int c = 0; c < connections; ++c) {
        const auto t = static_cast<std::size_t>(c % threads);
        // Starting points are spread evenly: 10 exchanges over 4 connections start at 0, 2, 5 and
        // 7.
        const std::size_t first = exchanges.size() * static_cast<std::size_t>(c) / static_cast<std::size_t>(connections);
        // Next queues the first operation before any thread runs. From then on, only the pending
        // handler holds the shared_ptr.
        std::make_shared<Connection>(*contexts[t], server, exchanges, first, closeEach, end, tallies[t])->Next();
    }
    std::vector<std::thread> workers;
    for (auto& context : contexts) workers.emplace_back([&context] { context->run(); });
    for (std::thread& worker : workers) worker.join();
    // The elapsed time is taken after the joins, so it includes exchanges that finish after the
    // end time.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    LoadFigures figures;
    std::vector<float> latencies;
    for (Tally& tally : tallies) {
        latencies.insert(latencies.end(), tally.LatenciesMs.begin(), tally.LatenciesMs.end());
        figures.Passed += tally.Passed;
        figures.Failed += tally.Failed;
        // The reported failure is the first one from the lowest-numbered thread that had any.
        if (figures.FirstFailure.empty()) figures.FirstFailure = tally.FirstFailure;
    }
    std::sort(latencies.begin(), latencies.end());
    // Throughput counts passed answers only.
    figures.RequestsPerSecond = static_cast<double>(figures.Passed) / seconds;
    figures.P50Ms = Percentile(latencies, 0.50);
    figures.P99Ms = Percentile(latencies, 0.99);
    return figures;
}

Answer FetchOnce(int port, const std::string& request) {
    // Asynchronous steps, so that the stream's deadline holds for each of them.
    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(LargestBody);
    beast::error_code failure;
    // Records the error, if there is one, and tells the caller whether to stop the chain.
    const auto failed = [&failure](beast::error_code error) {
        if (error) failure = error;
        return static_cast<bool>(error);
    };
    stream.expires_after(RequestDeadline);
    stream.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                         [&](beast::error_code connected) {
                             if (failed(connected)) return;
                             asio::async_write(stream, asio::buffer(request), [&](beast::error_code sent, std::size_t) {
                                 if (failed(sent)) return;
                                 http::async_read(stream, buffer, parser,
                                                  [&](beast::error_code read, std::size_t) { failed(read); });
                             });
                         });
    // run returns once the chain ends, whether by success, by an error, or by the deadline
    // cancelling the pending step.
    io.run();
    // An error at any step throws, so only a fully read answer is returned.
    if (failure) throw std::runtime_error("no answer: " + failure.message());
    Answer answer;
    answer.Status = static_cast<int>(parser.get().result_int());
    if (const auto coding = parser.get().find(http::field::content_encoding); coding != parser.get().end())
        answer.ContentEncoding = std::string(coding->value());
    answer.Body = std::move(parser.get().body());
    return answer;
}

}  // namespace quill::bench
