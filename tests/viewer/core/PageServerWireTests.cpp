// The page server over real loopback sockets. Every port search starts at a port the kernel
// chose, so other programs may hold any port.

#include "ViewerTestSupport.h"
#include "support/LoopbackSockets.h"
#include "support/SocketExchange.h"
#include "viewer/core/HttpPageServer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quill::viewer {
namespace {

// A plain TCP listener on 127.0.0.1 that is no HTTP server: it either never accepts (the
// connection waits in the backlog, unanswered) or accepts and closes at once.
class RawListener {
public:
    enum class Mode { NeverAnswer, AcceptAndClose };

    RawListener(int port, Mode mode) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Lets it bind beside connections of earlier tests that wait out their close.
        int yes = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const sockaddr_in address = test::LoopbackAddress(port);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen on port " + std::to_string(port));
        if (mode == Mode::AcceptAndClose)
            acceptor_ = std::thread([this] {
                for (int client; (client = accept(fd_, nullptr, nullptr)) >= 0;) close(client);
            });
    }
    ~RawListener() {
        shutdown(fd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        close(fd_);
    }

private:
    int fd_ = -1;
    std::thread acceptor_;
};

std::unique_ptr<test::Ebook> ListeningEbook(std::vector<std::pair<std::string, std::string>> pages,
                                            int firstPort = test::FreeLoopbackPort()) {
    pages.insert(pages.begin(), {"config.ini", test::SettingsText({})});
    ManagerOptions options;
    options.FirstPort = firstPort;
    options.PageSecret = test::EngineSecret;
    return std::make_unique<test::Ebook>(pages, options);
}

// A client that sends what the viewer's engine sends.
httplib::Client ClientOf(const TEbookManager& manager) {
    httplib::Client client("127.0.0.1", manager.Port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    client.set_default_headers({{std::string(PageSecretHeader), test::EngineSecret}});
    return client;
}

// The header lines of the engine's requests to the server on port.
std::string EngineHeaders(int port) {
    return "Host: " + LoopbackHost(port) + "\r\n" + std::string(PageSecretHeader) + ": " + test::EngineSecret + "\r\n";
}

int ConnectTo(int port) {
    const int fd = test::ConnectLoopback(port);
    if (fd < 0) throw std::runtime_error("cannot connect to port " + std::to_string(port));
    timeval wait{10, 0};  // only to end a test that would hang
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

// Sends bytes as they are (stopping when the server no longer takes them) and reads the
// answer until the server closes; "<timeout>" is appended when it does not.
std::string Exchange(int port, const std::string& bytes) { return test::ExchangeUntilClose(port, bytes); }

std::string StatusLineOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// Where two byte strings first differ (the shorter one's end counts); nothing when they are equal.
std::optional<std::size_t> FirstDifference(std::string_view expected, std::string_view actual) {
    const auto [a, b] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (a == expected.end() && b == actual.end()) return std::nullopt;
    return static_cast<std::size_t>(a - expected.begin());
}

// An HttpPageServer on a port the kernel chose, started.
struct StartedServer {
    explicit StartedServer(HttpPageServer::Handler handler, std::size_t connections = 4096,
                           std::size_t waitingWork = 64)
        : server(std::move(handler)) {
        port = test::FreeLoopbackPort();
        while (!server.Bind(port)) ++port;
        server.LimitConnections(connections);
        server.LimitWaitingWork(waitingWork);
        server.Start();
    }
    std::string Request(const std::string& path, const std::string& more = "") const {
        return "GET " + path + " HTTP/1.1\r\nHost: " + LoopbackHost(port) + "\r\n" + more + "\r\n";
    }
    HttpPageServer server;
    int port = 0;
};

// Waits for condition until the deadline; true when it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reads every socket until the server closes it, all against one deadline; for each, what it
// received, or nothing when it was still open at the deadline.
std::vector<std::optional<std::string>> ReadUntilClosed(const std::vector<int>& sockets,
                                                        std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::vector<std::optional<std::string>> received(sockets.size());
    std::vector<std::string> bytes(sockets.size());
    std::vector<std::size_t> open(sockets.size());
    std::iota(open.begin(), open.end(), 0);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!open.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        std::vector<pollfd> polled;
        for (std::size_t i : open) polled.push_back({sockets[i], POLLIN, 0});
        if (poll(polled.data(), polled.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
        std::vector<std::size_t> still;
        for (std::size_t k = 0; k < open.size(); ++k) {
            const std::size_t i = open[k];
            bool closed = false;
            char buffer[65536];
            for (ssize_t n; polled[k].revents != 0;) {
                if ((n = recv(sockets[i], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    bytes[i].append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);  // the end, or a reset
                break;
            }
            if (closed)
                received[i] = std::move(bytes[i]);
            else
                still.push_back(i);
        }
        open = std::move(still);
    }
    return received;
}

// Which sockets ReadUntilClosed found still open ("2 of 400 connections were still open at the
// deadline: #5, #17"; the first ten), or nothing when none was.
std::string StillOpen(const std::vector<std::optional<std::string>>& received) {
    std::string which;
    std::size_t count = 0;
    for (std::size_t i = 0; i < received.size(); ++i)
        if (!received[i] && ++count <= 10) which += (count == 1 ? " #" : ", #") + std::to_string(i);
    if (count > 10) which += " ...";
    if (count == 0) return {};
    return std::to_string(count) + " of " + std::to_string(received.size()) +
           " connections were still open at the deadline:" + which;
}

// Holds deferred jobs until released (or for 30 s, so that a failing test still ends); shared
// with the jobs, which may outlive the test.
struct WorkGate : std::enable_shared_from_this<WorkGate> {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool released = false;

    std::function<PageResponse(std::stop_token)> Job(std::string answer) {
        return [self = shared_from_this(), answer](std::stop_token) {
            std::unique_lock guard(self->lock);
            ++self->started;
            self->changed.notify_all();
            self->changed.wait_for(guard, std::chrono::seconds(30), [&] { return self->released; });
            return PageResponse{200, {}, answer, nullptr, {}};
        };
    }
    bool WaitForStarted(int count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return started >= count; });
    }
    void Release() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// Connections that each send request and are not read yet.
std::vector<int> SendOnNewConnections(int port, const std::string& request, int count) {
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(ConnectTo(port));
        send(sockets.back(), request.data(), request.size(), MSG_NOSIGNAL);
    }
    return sockets;
}

TEST(PageServerWire, AnswersTheLoopbackHostAndKeepsConnectionsTheClientKeeps) {
    auto ebook = ListeningEbook({{"index.htm", "<p>index</p>"}, {"c++.htm", "plus"}});
    TEbookManager& manager = *ebook->Manager;
    auto client = ClientOf(manager);
    client.set_keep_alive(true);

    manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + "/index.htm");
    auto page = client.Get("/index.htm?from=test");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<p>index</p>");
    EXPECT_EQ(page->get_header_value("Connection"), "keep-alive");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
    EXPECT_EQ(page->get_header_value("Vary"), "Accept-Encoding");

    auto foreign = client.Get("/index.htm", {{"Host", "localhost:" + manager.PortText}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_TRUE(foreign->body.empty());

    // A "+" sent as it is stays a "+"; POST is answered like GET.
    client.set_url_encode(false);
    auto plus = client.Get("/c++.htm");
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->body, "plus");
    auto posted = client.Post("/c%2B%2B.htm", std::string(MaxRequestBodyBytes, 'x'), "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "plus");
    EXPECT_TRUE(manager.History->HasPending());

    // Two requests on one connection, the second asking to close it.
    const std::string host = EngineHeaders(manager.Port);
    const std::string both = Exchange(manager.Port, "GET /c++.htm HTTP/1.1\r\n" + host + "\r\nGET /index.htm HTTP/1.1\r\n" +
                                                        host + "Connection: close\r\n\r\n");
    EXPECT_EQ(test::CountOccurrencesOf(both, "HTTP/1.1 200 OK"), 2u) << both;
    EXPECT_NE(both.find("plus"), std::string::npos);
    EXPECT_EQ(both.substr(both.size() - 12), "<p>index</p>");
}

// Another program, or another ebook's page, gets the answer given while nothing is pending and
// changes nothing: a loop of requests for a missing page does not commit the reader's pending
// navigation, and the reader's page loads after it. The engine needs no pending navigation.
TEST(PageServerWire, OnlyTheEngineIsAnsweredAndOthersChangeNothing) {
    auto ebook = ListeningEbook({{"index.htm", "<p>index</p>"}, {"data.json", "{}"}});
    TEbookManager& manager = *ebook->Manager;
    const int port = manager.Port;
    const std::string host = "Host: " + LoopbackHost(port) + "\r\n";
    const std::string refused = std::string(TransactionNotInitiatedText);
    const std::string secretLine = std::string(PageSecretHeader) + ": ";

    auto engine = ClientOf(manager);
    auto idle = engine.Get("/data.json");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->body, "{}");
    EXPECT_EQ(manager.History->CommitIndex(), -1);

    manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + "/index.htm");
    const std::string foreign[] = {
        "GET /no-such-page HTTP/1.1\r\n" + host,
        "GET /index.htm HTTP/1.1\r\n" + host,
        "GET /no-such-page HTTP/1.1\r\n" + host + secretLine + "wrong\r\n",
        "GET /index.htm HTTP/1.1\r\n" + host + secretLine + test::EngineSecret + "0\r\n",
        "HEAD /navigation_bar/navigate.h HTTP/1.1\r\n" + host + secretLine + "\r\n",
        "POST /config.ini HTTP/1.1\r\n" + host + "Content-Length: 0\r\n",
    };
    for (int round = 0; round < 10; ++round)
        for (const std::string& request : foreign) {
            const std::string answer = Exchange(port, request + "Connection: close\r\n\r\n");
            EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK") << request;
            if (request.rfind("HEAD", 0) != 0) {
                EXPECT_EQ(answer.substr(answer.size() - refused.size()), refused) << request;
            }
        }
    EXPECT_TRUE(manager.History->HasPending());
    EXPECT_EQ(manager.History->CommitIndex(), -1);

    auto page = engine.Get("/index.htm");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<p>index</p>");
    auto missing = engine.Get("/no-such-page");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->body, PageNotFoundText);
    EXPECT_FALSE(manager.History->HasPending());
}

TEST(PageServerWire, HeadOfAMissingPageCommits) {
    auto ebook = ListeningEbook({{"index.htm", "page"}});
    TEbookManager& manager = *ebook->Manager;
    auto client = ClientOf(manager);
    manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + "/missing.htm");
    auto head = client.Head("/missing.htm");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_FALSE(manager.History->HasPending());
}

TEST(PageServerWire, FurtherManagersPassOverThePortsOfRunningOnes) {
    const int start = test::FreeLoopbackPort();
    auto first = ListeningEbook({}, start);
    auto second = ListeningEbook({}, start);
    auto third = ListeningEbook({}, start);
    EXPECT_GE(first->Manager->Port, start);
    EXPECT_GT(second->Manager->Port, first->Manager->Port);
    EXPECT_GT(third->Manager->Port, second->Manager->Port);
    EXPECT_TRUE(test::ViewerAnswers(first->Manager->Port));
}

TEST(PageServerWire, PassesOverPortsHeldByOtherPrograms) {
    for (auto mode : {RawListener::Mode::AcceptAndClose, RawListener::Mode::NeverAnswer}) {
        const int held = test::FreeLoopbackPort();
        RawListener other(held, mode);
        EXPECT_FALSE(test::ViewerAnswers(held));
        auto ebook = ListeningEbook({}, held);
        EXPECT_GT(ebook->Manager->Port, held);
    }
}

// The engine's last refused port lies far above the ports ebooks take and below the kernel's
// own: no port search starts there but this one.
TEST(PageServerWire, SkipsPortsTheBrowserRefuses) {
    auto ebook = ListeningEbook({}, 10080);
    EXPECT_GT(ebook->Manager->Port, 10080);
}

TEST(PageServerWire, NoPortLeftIsAClearError) {
    // Held by this listener or by another program: either way nothing is left from there.
    std::unique_ptr<RawListener> last;
    try {
        last = std::make_unique<RawListener>(LastTcpPort, RawListener::Mode::AcceptAndClose);
    } catch (const std::runtime_error&) {
    }
    try {
        ListeningEbook({}, LastTcpPort);
        FAIL() << "a manager started without a port";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no free TCP port"), std::string::npos) << error.what();
    }
}

// The server stops with requests in flight and a connection that never sends a byte.
TEST(PageServerWire, DestructionEndsRequestsInFlightAndIdleConnections) {
    std::string big(4 << 20, 'p');
    auto ebook = ListeningEbook({{"big.htm", big}});
    const int port = ebook->Manager->Port;
    ebook->Manager->History->AddTransaction("http://127.0.0.1:" + ebook->Manager->PortText + "/big.htm");

    // An idle connection, as a browser opens ahead of need.
    const int idle = test::ConnectLoopback(port);
    ASSERT_GE(idle, 0);

    std::atomic<int> served{0};
    std::atomic<long> damagedAt{-1};  // where an answer first differed from the page
    std::atomic<bool> stop{false};  // the clients' loops; the server may end answers part-way
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            while (!stop) {
                httplib::Client client("127.0.0.1", port);
                client.set_default_headers({{std::string(PageSecretHeader), test::EngineSecret}});
                client.set_connection_timeout(1, 0);
                client.set_read_timeout(5, 0);
                auto result = client.Get("/big.htm");
                if (result && result->status == 200 && result->body.size() == big.size()) {
                    ++served;
                    if (const auto at = FirstDifference(big, result->body)) damagedAt = static_cast<long>(*at);
                }
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (served == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ebook.reset();
    stop = true;
    for (auto& client : clients) client.join();
    close(idle);
    EXPECT_GT(served, 0);
    EXPECT_EQ(damagedAt.load(), -1) << "an answer differed from the page from byte " << damagedAt.load();
}

// The window thread's operations (transactions, highlighting) run while connection threads
// serve and log in; every answer is one a single moment of that state could give.
TEST(PageServerWire, WindowThreadAndConnectionThreadsShareTheManager) {
    test::EbookSettings settings;
    settings.Users = {"ann=secret"};
    auto ebook = std::make_unique<test::Ebook>(
        std::vector<std::pair<std::string, std::string>>{{"config.ini", test::SettingsText(settings)},
                                                         {"index.htm", "<p>text</p>"}},
        ManagerOptions{true, test::FreeLoopbackPort(), test::EngineSecret, {}});
    TEbookManager& manager = *ebook->Manager;
    const std::string marked =
        "<p><span style=\"background:yellow;mso-highlight:yellow\">TEXT</span></p>";
    const std::set<std::string> pageAnswers = {"<p>text</p>", marked, std::string(TransactionNotInitiatedText)};
    const std::set<std::string> missingAnswers = {std::string(PageNotFoundText),
                                                  std::string(TransactionNotInitiatedText)};

    std::atomic<int> unexpected{0};
    std::atomic<int> running{4};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c] {
            httplib::Client client = ClientOf(manager);
            client.set_basic_auth("ann", "secret");
            for (int i = 0; i < 40; ++i) {
                const bool missing = (i + c) % 4 == 0;
                auto result = client.Get(missing ? "/missing.htm" : "/index.htm");
                if (!result || !(missing ? missingAnswers : pageAnswers).count(result->body)) ++unexpected;
            }
            --running;
        });
    for (int i = 0; running > 0; ++i) {
        manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + "/index.htm");
        if (i % 2 == 0)
            manager.SetHighlight("TEXT", false);
        else
            manager.ClearHighlight();
        if (i % 3 == 0) manager.History->CommitNext();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_TRUE(manager.Authorized);
}

// A browser opens several connections at once (a page and its pictures, other windows): every one
// waits in the server's queue until it is accepted, none is dropped to be retried seconds later.
TEST(PageServerWire, ManyConnectionsAtOnceAllWaitToBeServed) {
    HttpPageServer server([](const PageRequest&) { return PageResponse{200, {}, "ok", nullptr, {}}; });
    int port = test::FreeLoopbackPort();
    while (!server.Bind(port)) ++port;
    // Not started yet: nothing is accepted, so every connection must find room in the queue.
    constexpr int Connections = 24;
    std::vector<int> sockets;
    const sockaddr_in address = test::LoopbackAddress(port);
    for (int i = 0; i < Connections; ++i) {
        sockets.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ASSERT_GE(sockets.back(), 0);
        const int result = connect(sockets.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(result == 0 || errno == EINPROGRESS) << std::strerror(errno);
    }
    // A dropped connection request would still be unanswered when this gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int fd : sockets) {
        pollfd ready{fd, POLLOUT, 0};
        int left = 0;
        while ((left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count())) > 0 &&
               poll(&ready, 1, left) == 0) {
        }
        int error = -1;
        socklen_t length = sizeof error;
        EXPECT_EQ(ready.revents & POLLOUT, POLLOUT) << "connection " << fd << " was not taken into the queue";
        EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length), 0);
        EXPECT_EQ(error, 0);
    }
    server.Start();
    const std::string request = "GET /page.htm HTTP/1.1\r\nHost: " + LoopbackHost(port) + "\r\nConnection: close\r\n\r\n";
    for (int fd : sockets)
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const auto answers = ReadUntilClosed(sockets);
    const std::string open = StillOpen(answers);
    EXPECT_TRUE(open.empty()) << open;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i]) {
            EXPECT_EQ(answers[i]->rfind("HTTP/1.1 200", 0), 0u) << "connection #" << i << ": " << *answers[i];
        }
    }
    for (int fd : sockets) close(fd);
    server.Stop();
}


// Clients that send their heads a byte at a time, or nothing at all, hold their own connections
// and nothing else: the reader's requests are answered meanwhile, a head that is not complete
// within the server's deadline is cut off however steadily its bytes come, and the server stops
// without waiting for any of them.
TEST(PageServerWire, SlowAndIdleClientsNeitherStallServingNorHoldTheStop) {
    auto ebook = ListeningEbook({{"index.htm", "page"}});
    const int port = ebook->Manager->Port;
    const std::string host = EngineHeaders(port);
    constexpr int Trickling = 16;
    std::atomic<int> cutOff{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> trickling;
    for (int i = 0; i < Trickling; ++i)
        trickling.emplace_back([&] {
            const int fd = ConnectTo(port);
            const std::string head = "GET /index.htm HTTP/1.1\r\n" + host + "X-Slow: " + std::string(4000, 'a');
            for (std::size_t at = 0; at < head.size() && !stop; ++at) {
                if (send(fd, head.data() + at, 1, MSG_NOSIGNAL) != 1) {
                    ++cutOff;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            close(fd);
        });
    std::vector<int> idle;
    // Accepted in turn: the requests below are answered after every one of these was taken.
    for (int i = 0; i < 200; ++i) idle.push_back(ConnectTo(port));

    ebook->Manager->History->AddTransaction("http://127.0.0.1:" + ebook->Manager->PortText + "/index.htm");
    for (int i = 0; i < 8; ++i) {
        const std::string answer = Exchange(port, "GET /index.htm HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
        EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK") << answer;
    }
    // Long before the heads could be complete, every trickling client has been cut off.
    for (int wait = 0; wait < 300 && cutOff < Trickling; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cutOff, Trickling) << "clients whose heads never end were not cut off within 30 s";
    stop = true;
    for (auto& thread : trickling) thread.join();
    for (int fd : idle) close(fd);

    // Connections that never send a byte close when the server stops.
    idle.clear();
    // Accepted or still in the queue, each is closed (or reset) by the stop.
    for (int i = 0; i < 200; ++i) idle.push_back(ConnectTo(port));
    ebook.reset();
    const std::string open = StillOpen(ReadUntilClosed(idle));
    EXPECT_TRUE(open.empty()) << "after the stop " << open;
    for (int fd : idle) close(fd);
}

// Heads and bodies beyond the limits, and heads the server does not take, are refused from the
// head alone; a foreign Host is refused before anything else about the request counts.
TEST(PageServerWire, RequestsBeyondTheLimitsAreRefusedBeforeTheyAreRead) {
    auto ebook = ListeningEbook({{"index.htm", "page"}});
    TEbookManager& manager = *ebook->Manager;
    manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + "/index.htm");
    const std::string host = EngineHeaders(manager.Port);
    const std::string gigabyte = "Content-Length: 1073741824\r\n\r\n" + std::string(1 << 20, 'x');
    std::string headerLines;
    for (int i = 0; i < 100000; ++i) headerLines += "X-A: b\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const Case cases[] = {
        {"a body of 1 GB to a foreign Host", "POST /index.htm HTTP/1.1\r\nHost: evil.example\r\n" + gigabyte,
         "HTTP/1.1 403 Forbidden"},
        {"a body of 1 GB", "POST /index.htm HTTP/1.1\r\n" + host + gigabyte, "HTTP/1.1 413 Payload Too Large"},
        {"a chunked body beyond the limit",
         "POST /index.htm HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n20000\r\n" + std::string(0x20000, 'x'),
         "HTTP/1.1 413 Payload Too Large"},
        {"100,000 header lines", "GET /index.htm HTTP/1.1\r\n" + host + headerLines + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"two Host headers", "GET /index.htm HTTP/1.1\r\n" + host + host + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"credentials of another scheme", "GET /index.htm HTTP/1.1\r\n" + host + "Authorization: Bearer abc\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        const std::string answer = Exchange(manager.Port, c.bytes);
        EXPECT_EQ(StatusLineOf(answer), c.status) << c.what << ": " << answer.substr(0, 300);
    }
    EXPECT_TRUE(manager.History->HasPending());
}

std::size_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// A page that inflates far is sent while it is inflated: several clients fetching it at once
// cost a piece of memory each, not the page.
TEST(PageServerWire, APageIsInflatedWhileItIsSent) {
    constexpr std::size_t PageSize = 64 << 20;
    auto ebook = ListeningEbook({{"bomb.htm", std::string(PageSize, 'a')}});
    const int port = ebook->Manager->Port;
    ebook->Manager->History->AddTransaction("http://127.0.0.1:" + ebook->Manager->PortText + "/bomb.htm");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::size_t peakBefore = PeakResidentBytes();

    std::vector<std::size_t> received(4);
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < received.size(); ++c)
        clients.emplace_back([&, c] {
            // HTTP/1.0: the body runs to the close, so every byte after the head is the page's.
            const int fd = ConnectTo(port);
            const std::string request = "GET /bomb.htm HTTP/1.0\r\n" + EngineHeaders(port) + "\r\n";
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::vector<char> buffer(1 << 16);
            std::string head;
            std::size_t body = 0;
            for (ssize_t n; (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
                if (head.find("\r\n\r\n") == std::string::npos) {
                    head.append(buffer.data(), static_cast<std::size_t>(n));
                    const std::size_t end = head.find("\r\n\r\n");
                    if (end != std::string::npos) body = head.size() - end - 4;
                } else {
                    body += static_cast<std::size_t>(n);
                }
            }
            close(fd);
            received[c] = body;
        });
    for (auto& client : clients) client.join();
    for (std::size_t body : received) EXPECT_EQ(body, PageSize);
    // Held whole, the pages would take 256 MB at once; the bound leaves room for the sanitizers'
    // own memory of the client threads.
    EXPECT_LT(PeakResidentBytes() - peakBefore, 128u << 20) << "the page was held whole";
}


// A body of count bytes of 'p' that throws instead of its byte number failAt.
class Pages final : public BodySource {
public:
    explicit Pages(std::size_t count, std::size_t failAt = SIZE_MAX) : left_(count), good_(failAt) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        if (good_ == 0) throw std::runtime_error("the body failed");
        const std::size_t n = std::min({capacity, left_, good_});
        std::fill(buffer, buffer + n, 'p');
        left_ -= n;
        good_ -= n;
        return n;
    }

private:
    std::size_t left_;
    std::size_t good_;
};

// Requests that make the parser or a body fail: the request gets its status (none once the
// answer has begun), its connection ends, and the server goes on serving.
TEST(PageServerWire, AFailureWhileServingEndsOnlyItsConnection) {
    StartedServer started([](const PageRequest& request) {
        PageResponse response;
        if (request.Path == "/fails-at-once") response.Stream = std::make_unique<Pages>(1 << 20, 0);
        else if (request.Path == "/fails-later") response.Stream = std::make_unique<Pages>(1 << 20, 100000);
        else response.Body = "ok";
        return response;
    });
    const std::string host = "Host: " + LoopbackHost(started.port) + "\r\n";
    const std::string chunked = "POST /x HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const Case cases[] = {
        {"a trailer field value the parser cannot hold", chunked + "X-T: " + std::string(65534, 'a') + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"trailer fields beyond the body's bound", chunked + [] {
             std::string fields;
             for (int i = 0; i < 4000; ++i) fields += "X-T: " + std::string(60, 'a') + "\r\n";
             return fields;
         }(), "HTTP/1.1 413 Payload Too Large"},
        {"chunked, then another coding",
         "POST /x HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n" + started.Request("/x"),
         "HTTP/1.1 400 Bad Request"},
        {"a body that fails before its first byte", started.Request("/fails-at-once"), "HTTP/1.1 500 Internal Server Error"},
        {"a body that fails part-way", started.Request("/fails-later") + started.Request("/x"), "HTTP/1.1 200 OK"},
    };
    for (const Case& c : cases) {
        const std::string answer = Exchange(started.port, c.bytes);
        EXPECT_EQ(StatusLineOf(answer), c.status) << c.what;
        EXPECT_EQ(test::CountOccurrencesOf(answer, "HTTP/1.1 "), 1u) << c.what << ": one answer, then the close";
        EXPECT_EQ(answer.find("<timeout>"), std::string::npos) << c.what << ": the connection stayed open";
        const std::string next = Exchange(started.port, started.Request("/x", "Connection: close\r\n"));
        EXPECT_EQ(next.substr(next.size() - 2), "ok") << c.what << ": the server no longer serves";
    }
}

// Clients that ask for a long answer and never read it hold their connections while the
// server writes; past the limit the earliest of them are closed, whatever they wait for.
TEST(PageServerWire, TheConnectionLimitHoldsForClientsThatDoNotRead) {
    constexpr std::size_t Limit = 4;
    constexpr std::size_t Clients = 12;
    StartedServer started(
        [](const PageRequest&) {
            PageResponse response;
            response.Stream = std::make_unique<Pages>(std::size_t{1} << 30);
            return response;
        },
        Limit);
    std::vector<int> clients;
    for (std::size_t i = 0; i < Clients; ++i) {
        clients.push_back(ConnectTo(started.port));
        const std::string request = started.Request("/page.htm");
        ASSERT_EQ(send(clients.back(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        // The answer has begun: the connection is the server's to write to, not one waiting for a head.
        char start[16];
        ASSERT_EQ(recv(clients.back(), start, sizeof start, MSG_WAITALL), static_cast<ssize_t>(sizeof start)) << i;
    }
    // Long before the write deadline (10 s) could close them.
    EXPECT_TRUE(WaitFor([&] { return started.server.ConnectionCount() <= Limit; }, std::chrono::seconds(5)))
        << started.server.ConnectionCount() << " connections are open";
    // The closed ones end once what the network held for them has been read.
    const std::string open = StillOpen(ReadUntilClosed({clients.begin(), clients.end() - Limit}));
    EXPECT_TRUE(open.empty()) << "of the earliest clients " << open;
    for (int fd : clients) close(fd);
}

// Slow work of an answer runs off the I/O threads: other requests, direct or deferred, are
// answered meanwhile, and the server stops without waiting for it (the work is asked to stop
// and its answer dropped).
TEST(PageServerWire, DeferredWorkHoldsUpNoOtherRequestAndNotTheStop) {
    struct Blocked {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
        bool finished = false;
        bool askedToStop = false;
    };
    const auto blocked = std::make_shared<Blocked>();
    auto started = std::make_unique<StartedServer>([blocked](const PageRequest& request) {
        PageResponse response;
        if (request.Path == "/blocked") {
            response.Deferred = [blocked](std::stop_token stop) {
                std::unique_lock lock(blocked->lock);
                blocked->started = true;
                blocked->changed.notify_all();
                blocked->changed.wait_for(lock, std::chrono::seconds(30), [&] { return blocked->released; });
                blocked->askedToStop = stop.stop_requested();
                blocked->finished = true;
                blocked->changed.notify_all();
                return PageResponse{200, {}, "late", nullptr, {}};
            };
        } else if (request.Path == "/deferred") {
            response.Deferred = [](std::stop_token) {
                PageResponse later{200, {}, {}, nullptr, {}};
                later.Deferred = [](std::stop_token) { return PageResponse{200, {}, "deferred twice", nullptr, {}}; };
                return later;
            };
        } else {
            response.Body = "direct";
        }
        return response;
    });
    const int port = started->port;
    const int waiting = ConnectTo(port);
    const std::string request = started->Request("/blocked");
    send(waiting, request.data(), request.size(), MSG_NOSIGNAL);
    {
        std::unique_lock lock(blocked->lock);
        ASSERT_TRUE(blocked->changed.wait_for(lock, std::chrono::seconds(20), [&] { return blocked->started; }));
    }
    const std::string direct = Exchange(port, started->Request("/direct", "Connection: close\r\n"));
    EXPECT_EQ(direct.substr(direct.size() - 6), "direct") << direct;
    const std::string deferred = Exchange(port, started->Request("/deferred", "Connection: close\r\n"));
    EXPECT_EQ(deferred, "HTTP/1.1 200 OK\r\nContent-Length: 14\r\nConnection: close\r\n\r\ndeferred twice");

    started.reset();
    std::unique_lock lock(blocked->lock);
    EXPECT_FALSE(blocked->finished) << "the stop waited for the work";
    blocked->released = true;
    blocked->changed.notify_all();
    ASSERT_TRUE(blocked->changed.wait_for(lock, std::chrono::seconds(20), [&] { return blocked->finished; }));
    EXPECT_TRUE(blocked->askedToStop);
    char byte;
    const ssize_t n = recv(waiting, &byte, 1, 0);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "the waiting client got an answer or was left open";
    close(waiting);
}

// Past the connection limit the connection whose wait for a request head began earliest is
// closed: one answered a moment ago stays, though it was accepted before the idle one.
TEST(PageServerWire, TheLimitClosesTheLongestWaitForAHeadNotTheEarliestAccepted) {
    StartedServer started([](const PageRequest&) { return PageResponse{200, {}, "ok", nullptr, {}}; }, 2);
    const std::string request = started.Request("/page.htm");
    const auto askAndRead = [&](int fd) {
        std::string answer;
        char buffer[512];
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        for (ssize_t n; answer.find("\r\n\r\nok") == std::string::npos &&
                        (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
        return answer;
    };
    const auto connectAndCount = [&](std::size_t count) {
        const int fd = ConnectTo(started.port);
        EXPECT_TRUE(WaitFor([&] { return started.server.ConnectionCount() == count; }));
        return fd;
    };
    // The server's threads take accepted connections in turn. Connections passed over (closed at
    // once) bring the idle one to the thread that accepts and that serves the first, so their
    // steps run in the order of the events here.
    const int answered = connectAndCount(1);
    for (unsigned i = 1; i < ServerThreadCount(); ++i) {
        close(connectAndCount(2));
        ASSERT_TRUE(WaitFor([&] { return started.server.ConnectionCount() == 1; }));
    }
    const int idle = connectAndCount(2);
    ASSERT_EQ(StatusLineOf(askAndRead(answered)), "HTTP/1.1 200 OK");
    // Its wait for the next head began after the idle one's. The idle one is closed long before
    // the head deadline (5 s) would close it.
    const int third = ConnectTo(started.port);
    const std::string open = StillOpen(ReadUntilClosed({idle}, std::chrono::seconds(3)));
    EXPECT_TRUE(open.empty()) << "the idle connection: " << open;
    EXPECT_EQ(StatusLineOf(askAndRead(answered)), "HTTP/1.1 200 OK") << "the connection answered last was closed";
    for (int fd : {answered, idle, third}) close(fd);
}

// Work a client leaves behind when it closes its connection is dropped from the queue and never
// run: a flood of requests whose clients close at once, while every worker is busy, leaves no
// job held, and none of them runs once the workers are free.
TEST(PageServerWire, WorkOfClosedConnectionsIsDroppedFromTheQueue) {
    constexpr int Flood = 100;
    const auto gate = std::make_shared<WorkGate>();
    const auto floodHeld = std::make_shared<int>(0);  // one more holder for each flood job there is
    std::atomic<int> floodAsked{0};
    std::atomic<int> floodRan{0};
    StartedServer started(
        [&, gate](const PageRequest& request) {
            PageResponse response;
            if (request.Path == "/block") {
                response.Deferred = gate->Job("released");
            } else {
                response.Deferred = [held = floodHeld, &floodRan](std::stop_token) {
                    ++floodRan;
                    return PageResponse{200, {}, "ran", nullptr, {}};
                };
                ++floodAsked;  // its job holds floodHeld from here
            }
            return response;
        },
        4096, 2 * Flood);
    const int workers = static_cast<int>(ServerThreadCount());
    const std::vector<int> blocked =
        SendOnNewConnections(started.port, started.Request("/block", "Connection: close\r\n"), workers);
    ASSERT_TRUE(gate->WaitForStarted(workers));

    const std::string flood = started.Request("/flood");
    for (int i = 0; i < Flood; ++i) close(SendOnNewConnections(started.port, flood, 1).front());
    ASSERT_TRUE(WaitFor([&] { return floodAsked == Flood; })) << floodAsked << " of the flood's requests were read";
    EXPECT_TRUE(WaitFor([&] { return floodHeld.use_count() == 1; }, std::chrono::seconds(10)))
        << floodHeld.use_count() - 1 << " jobs of closed connections are still held";
    EXPECT_TRUE(WaitFor([&] { return started.server.ConnectionCount() == static_cast<std::size_t>(workers); },
                        std::chrono::seconds(10)))
        << started.server.ConnectionCount() << " connections are open";

    gate->Release();
    const auto answers = ReadUntilClosed(blocked);
    for (const auto& answer : answers) EXPECT_TRUE(answer && answer->ends_with("released")) << StillOpen(answers);
    // Taken after every job queued before it.
    const std::string last = Exchange(started.port, started.Request("/flood", "Connection: close\r\n"));
    EXPECT_TRUE(last.ends_with("ran")) << last;
    EXPECT_EQ(floodRan, 1) << "work of closed connections ran";
    for (int fd : blocked) close(fd);
}

// Past the bound of waiting work a request is answered at once with 503 and Retry-After, not
// queued; key derivations wait apart, so other deferred work is neither refused nor held up
// behind them. The queued ones are answered once the workers are free.
TEST(PageServerWire, PastTheBoundOfWaitingWorkTheAnswerIs503AtOnce) {
    constexpr int Bound = 2;
    const auto gate = std::make_shared<WorkGate>();
    const auto queuedHeld = std::make_shared<int>(0);
    StartedServer started(
        [&, gate](const PageRequest& request) {
            PageResponse response;
            if (request.Path == "/check") {
                response.Deferred = [](std::stop_token) { return PageResponse{200, {}, "checked", nullptr, {}}; };
                return response;
            }
            response.DerivesKey = true;
            response.Deferred = gate->Job("derived");
            if (request.Path == "/queued")
                response.Deferred = [held = queuedHeld, job = response.Deferred](std::stop_token stop) { return job(stop); };
            return response;
        },
        4096, Bound);
    const int workers = static_cast<int>(ServerThreadCount());
    const std::string closing = "Connection: close\r\n";
    std::vector<int> waiting = SendOnNewConnections(started.port, started.Request("/derive", closing), workers);
    ASSERT_TRUE(gate->WaitForStarted(workers));
    const std::vector<int> queued = SendOnNewConnections(started.port, started.Request("/queued", closing), Bound);
    ASSERT_TRUE(WaitFor([&] { return queuedHeld.use_count() == 1 + Bound; }));

    const std::string refused = Exchange(started.port, started.Request("/derive", closing));
    EXPECT_EQ(StatusLineOf(refused), "HTTP/1.1 503 Service Unavailable") << refused;
    EXPECT_NE(refused.find("\r\nRetry-After: 1\r\n"), std::string::npos) << refused;
    const std::string checked = Exchange(started.port, started.Request("/check", closing));
    EXPECT_TRUE(checked.ends_with("checked")) << checked;

    gate->Release();
    waiting.insert(waiting.end(), queued.begin(), queued.end());
    const auto answers = ReadUntilClosed(waiting);
    for (const auto& answer : answers) EXPECT_TRUE(answer && answer->ends_with("derived")) << StillOpen(answers);
    for (int fd : waiting) close(fd);
}

// Clients that connect and ask while the server stops are accepted, half-way accepted or still
// queued when it stops; Stop() leaves none of them open, with the server object still there.
TEST(PageServerWire, StopClosesEveryConnectionBeforeItReturns) {
    StartedServer started([](const PageRequest&) { return PageResponse{200, {}, "ok", nullptr, {}}; });
    const std::string request = started.Request("/page.htm");
    std::mutex lock;
    std::vector<int> sockets;
    std::atomic<bool> stopped{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            while (!stopped) {
                const int fd = test::ConnectLoopback(started.port);
                if (fd < 0) break;  // the listener has gone
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::lock_guard guard(lock);
                sockets.push_back(fd);
            }
        });
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard guard(lock);
        return sockets.size() >= 400;
    }));
    started.server.Stop();
    stopped = true;
    for (auto& client : clients) client.join();
    const std::string open = StillOpen(ReadUntilClosed(sockets));
    EXPECT_TRUE(open.empty()) << "after Stop() " << open;
    for (int fd : sockets) close(fd);
}

}  // namespace
}  // namespace quill::viewer
