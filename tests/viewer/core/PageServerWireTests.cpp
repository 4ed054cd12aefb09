// The page server over real loopback sockets. Every test here holds the "ports" lock.

#include "ViewerTestSupport.h"
#include "viewer/core/HttpPageServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quill {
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
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0)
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
                                            int firstPort = FirstServerPort) {
    pages.insert(pages.begin(), {"config.ini", test::SettingsText({})});
    TManagerOptions options;
    options.FirstPort = firstPort;
    return std::make_unique<test::Ebook>(pages, options);
}

httplib::Client ClientOf(const TEbookManager& manager) {
    httplib::Client client("127.0.0.1", manager.Port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    return client;
}

TEST(PageServerWire, AnswersTheLoopbackHostOnlyOneRequestPerConnection) {
    auto ebook = ListeningEbook({{"index.htm", "<p>index</p>"}, {"c++.htm", "plus"}});
    TEbookManager& manager = *ebook->Manager;
    EXPECT_EQ(manager.Port, 5055);
    EXPECT_EQ(manager.PortText, "5055");
    auto client = ClientOf(manager);

    auto idle = client.Get("/index.htm");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->status, 200);
    EXPECT_EQ(idle->body, TransactionNotInitiatedText);
    EXPECT_EQ(idle->get_header_value("Connection"), "close");

    manager.History->AddTransaction("http://127.0.0.1:5055/index.htm");
    auto page = client.Get("/index.htm?from=test");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<p>index</p>");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");

    auto foreign = client.Get("/index.htm", {{"Host", "localhost:5055"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_TRUE(foreign->body.empty());

    // A "+" sent as it is stays a "+"; POST is answered like GET.
    client.set_url_encode(false);
    auto plus = client.Get("/c++.htm");
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->body, "plus");
    auto posted = client.Post("/c%2B%2B.htm", std::string(1 << 20, 'x'), "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "plus");
    EXPECT_TRUE(manager.History->HasPending());
}

TEST(PageServerWire, HeadOfAMissingPageCommits) {
    auto ebook = ListeningEbook({{"index.htm", "page"}});
    TEbookManager& manager = *ebook->Manager;
    auto client = ClientOf(manager);
    manager.History->AddTransaction("http://127.0.0.1:5055/missing.htm");
    auto head = client.Head("/missing.htm");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_FALSE(manager.History->HasPending());
}

TEST(PageServerWire, FurtherManagersTakeTheNextPorts) {
    auto first = ListeningEbook({});
    auto second = ListeningEbook({});
    auto third = ListeningEbook({});
    EXPECT_EQ(first->Manager->Port, 5055);
    EXPECT_EQ(second->Manager->Port, 5056);
    EXPECT_EQ(third->Manager->Port, 5057);
}

TEST(PageServerWire, PassesOverPortsHeldByOtherPrograms) {
    for (auto mode : {RawListener::Mode::AcceptAndClose, RawListener::Mode::NeverAnswer}) {
        RawListener other(5055, mode);
        auto ebook = ListeningEbook({});
        EXPECT_EQ(ebook->Manager->Port, 5056);
    }
}

TEST(PageServerWire, SkipsPortsTheBrowserRefuses) {
    auto ebook = ListeningEbook({}, 5060);
    EXPECT_EQ(ebook->Manager->Port, 5062);
}

TEST(PageServerWire, NoPortLeftIsAClearError) {
    RawListener last(LastTcpPort, RawListener::Mode::AcceptAndClose);
    try {
        ListeningEbook({}, LastTcpPort);
        FAIL() << "a manager started without a port";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no free TCP port"), std::string::npos) << error.what();
    }
}

TEST(PageServerWire, DestructionWaitsForRequestsInFlightAndIdleConnections) {
    std::string big(4 << 20, 'p');
    auto ebook = ListeningEbook({{"big.htm", big}});
    const int port = ebook->Manager->Port;
    ebook->Manager->History->AddTransaction("http://127.0.0.1:5055/big.htm");

    // An idle connection, as a browser opens ahead of need.
    int idle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    std::atomic<int> served{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            while (!stop) {
                httplib::Client client("127.0.0.1", port);
                client.set_connection_timeout(1, 0);
                client.set_read_timeout(5, 0);
                auto result = client.Get("/big.htm");
                if (result && result->body.size() == big.size()) ++served;
            }
        });
    while (served == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ebook.reset();
    stop = true;
    for (auto& client : clients) client.join();
    close(idle);
    EXPECT_GT(served, 0);
}

// The window thread's operations (transactions, highlighting) run while connection threads
// serve and log in; every answer is one a single moment of that state could give.
TEST(PageServerWire, WindowThreadAndConnectionThreadsShareTheManager) {
    test::EbookSettings settings;
    settings.Users = {"ann=secret"};
    auto ebook = std::make_unique<test::Ebook>(
        std::vector<std::pair<std::string, std::string>>{{"config.ini", test::SettingsText(settings)},
                                                         {"index.htm", "<p>text</p>"}},
        TManagerOptions{});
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
    THttpPageServer server([](const TPageRequest&) { return TPageResponse{200, {}, "ok"}; });
    int port = 5100;
    while (!server.Bind(port)) ++port;
    // Not started yet: nothing is accepted, so every connection must find room in the queue.
    constexpr int Connections = 24;
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < Connections; ++i) {
        sockets.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ASSERT_GE(sockets.back(), 0);
        const int result = connect(sockets.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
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
    const std::string request = "GET /page.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int fd : sockets) {
        const int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        close(fd);
    }
    server.Stop();
}

}  // namespace
}  // namespace quill
