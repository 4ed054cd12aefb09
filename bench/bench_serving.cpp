// Serving: a 54 KB page of a real book (Debian's cppreference-doc-en-html, made into an ebook
// archive by the builder's archive writer) through the page server, loaded by wrk with the
// browser engine's own request headers at 1, 8 and 64 connections, beside kiwix-serve serving a
// ZIM of the same pages (made by zimwriterfs) in the same run, interleaved. Then the page server
// against hostile clients: the reader's requests while 200 clients trickle request heads and
// 1,000 sit idle, and what a request beyond the limits, or a page that inflates to 256 MiB,
// costs in memory.
//
// Options: --benchmark_repetitions=N (default 3) rounds; the median of each figure is shown.

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ArchiveFormat.h"
#include "package/Streams.h"
#include "package/ZStreams.h"
#include "support/LoopbackSockets.h"
#include "support/ProcessRunner.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/HttpExchange.h"
#include "viewer/core/RequestPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quill::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* WelcomePage = "en/index.html";
constexpr const char* MeasuredPage = "en/cpp/container/vector.html";  // 53,685 bytes
constexpr std::int32_t FirstPort = 17055;  // above the ports the tests begin their search at
constexpr const char* Wrk = "/usr/bin/wrk";
constexpr const char* KiwixServe = "/usr/bin/kiwix-serve";
constexpr const char* LoadSeconds = "3s";

// The request headers of the viewer's browser engine (Qt WebEngine 6.4) for a page, as it sent
// them to the page server; the Host header comes from the URL.
const std::vector<std::string> BrowserHeaders = {
    "Connection: keep-alive",
    "Upgrade-Insecure-Requests: 1",
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 "
    "Chrome/102.0.5005.177 Safari/537.36",
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,"
    "application/signed-exchange;v=b3;q=0.9",
    "Sec-Fetch-Site: none",
    "Sec-Fetch-Mode: navigate",
    "Sec-Fetch-User: ?1",
    "Sec-Fetch-Dest: document",
    "Accept-Encoding: gzip, deflate, br",
};

// --- The book --------------------------------------------------------------------------------

// The ebook archive of the book as the builder writes it, at "Best compression".
std::string BuildBookArchive(const TempFolder& scratch) {
    RealCorpus corpus = ListCorpus({CppReferenceFolder});
    builder::TResourceCollection_v2 writer(corpus.Root, BestLevelIndex);
    writer.FileNames = std::move(corpus.Pages);
    writer.Settings.WriteString("params", "start", std::string(WelcomePage));
    WriteFile(scratch.Path() / "lib" / "folioview.dll", test::LoadableLibrary());
    const std::string path = (scratch.Path() / "book.bin").string();
    {
        FileStream output(path, FileStream::Mode::Create);
        writer.WriteEbookArchive(output, (scratch.Path() / "lib").string(), {});
    }
    std::printf("book: %zu pages of %s\n", writer.FileNames.size(), CppReferenceFolder);
    return ReadWholeFile(path);
}

struct Served {
    explicit Served(std::string bytes) : archive(std::move(bytes)) {
        viewer::ManagerOptions options;
        options.FirstPort = FirstPort;
        manager = std::make_unique<viewer::TEbookManager>(archive.data(), options);
        // A navigation that stays pending, as while the window loads a page: every request is served.
        manager->History->AddTransaction("http://127.0.0.1:" + manager->PortText + "/");
    }
    std::string archive;
    std::unique_ptr<viewer::TEbookManager> manager;
};

// The page server as it was before the event-driven one, for its figures in the same run:
// cpp-httplib's thread pool, one request per connection, the page inflated whole. Debian's
// cpp-httplib is built with brotli and zlib, so it compresses its answers for clients that offer
// them, as the ebook's server did.
class TodaysServer {
public:
    explicit TodaysServer(viewer::TEbookManager& manager) {
        server_.set_keep_alive_max_count(1);
        server_.set_keep_alive_timeout(1);
        server_.set_read_timeout(1, 0);
        server_.set_write_timeout(2, 0);
        server_.set_pre_routing_handler([&manager](const httplib::Request& req, httplib::Response& res) {
            viewer::PageResponse answer = manager.ServePage(
                {viewer::DecodeRequestPath(req.target), viewer::LoopbackHost(manager.Port), std::nullopt});
            answer.ReadStreamIntoBody();
            res.status = answer.Status;
            for (auto& [name, value] : answer.Headers) res.set_header(name, value);
            res.body = std::move(answer.Body);
            return httplib::Server::HandlerResponse::Handled;
        });
        port_ = server_.BindWithQueue();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TodaysServer() {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

private:
    // It listened with a queue long enough for a browser's connections.
    struct Server : httplib::Server {
        int BindWithQueue() {
            const int port = bind_to_any_port("127.0.0.1");
            ::listen(svr_sock_, SOMAXCONN);
            return port;
        }
    };
    Server server_;
    int port_ = 0;
    std::thread thread_;
};

// --- Processes and sockets -------------------------------------------------------------------

// A program running beside the benchmark, ended with it.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv) {
        std::vector<std::string> copy = argv;
        std::vector<char*> args;
        for (auto& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    ~Background() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    pid_t pid_ = 0;
};

// Sends the request on a connection of its own and reads the answer to the server's close.
std::string Fetch(int port, const std::string& request) {
    const int fd = test::ConnectLoopback(port);
    if (fd < 0) return {};
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

std::string PageRequest(const std::string& path, const std::string& host, bool browserHeaders) {
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (browserHeaders)
        for (const std::string& header : BrowserHeaders)
            if (header.rfind("Connection:", 0) != 0) request += header + "\r\n";
    return request + "Connection: close\r\n\r\n";
}

// --- Load with wrk ---------------------------------------------------------------------------

struct Load {
    double RequestsPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
};

double Milliseconds(const std::string& figure) {
    const double value = std::stod(figure);
    if (figure.find("us") != std::string::npos) return value / 1000;
    if (figure.find("ms") != std::string::npos) return value;
    return value * 1000;  // "s"
}

Load RunWrk(const std::string& url, int connections, bool browserHeaders, bool oneRequestPerConnection) {
    std::vector<std::string> argv = {Wrk, "-t", std::to_string(std::min(connections, 4)), "-c",
                                     std::to_string(connections), "-d", LoadSeconds, "--latency"};
    if (browserHeaders)
        for (const std::string& header : BrowserHeaders) {
            if (oneRequestPerConnection && header.rfind("Connection:", 0) == 0) continue;
            argv.insert(argv.end(), {"-H", header});
        }
    if (oneRequestPerConnection) argv.insert(argv.end(), {"-H", "Connection: close"});
    argv.push_back(url);
    const test::ProcessResult run = test::RunProcess(argv, {}, std::chrono::seconds(60));
    if (run.exitCode != 0) throw std::runtime_error("wrk failed: " + run.err);
    if (run.out.find("Non-2xx") != std::string::npos) throw std::runtime_error("answers other than 200:\n" + run.out);
    Load load;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "Requests/sec:") load.RequestsPerSecond = std::stod(second);
        if (first == "50%") load.P50Ms = Milliseconds(second);
        if (first == "99%") load.P99Ms = Milliseconds(second);
    }
    return load;
}

struct Row {
    int Connections;
    bool BrowserHeaders;
    std::vector<Load> Ours, Peer, OursClosing, Today;
};

Load MedianOf(const std::vector<Load>& loads) {
    std::vector<double> rate, p50, p99;
    for (const Load& load : loads) {
        rate.push_back(load.RequestsPerSecond);
        p50.push_back(load.P50Ms);
        p99.push_back(load.P99Ms);
    }
    return {Median(rate), Median(p50), Median(p99)};
}

// --- Hostile clients -------------------------------------------------------------------------

struct Latency {
    double P50Ms = 0;
    double P99Ms = 0;
    int Failed = 0;
};

// 50 requests of the reader, each on a new connection as a browser's first request is.
Latency ReaderRequests(int port, const std::string& request) {
    std::vector<double> times;
    Latency latency;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        const std::string answer = Fetch(port, request);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.rfind("HTTP/1.1 200", 0) != 0) ++latency.Failed;
    }
    std::sort(times.begin(), times.end());
    latency.P50Ms = times[times.size() / 2];
    latency.P99Ms = times[times.size() * 99 / 100];
    return latency;
}

Latency UnderHostileLoad(int port, const std::string& request, int trickling, int idle) {
    std::vector<int> sockets;
    for (int i = 0; i < trickling + idle; ++i)
        if (const int fd = test::ConnectLoopback(port); fd >= 0) sockets.push_back(fd);
    std::atomic<bool> stop{false};
    // Every trickling client sends one byte of its head every half second.
    std::thread trickle([&] {
        const std::string head = "GET /" + std::string(MeasuredPage) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (std::size_t at = 0; !stop; ++at) {
            for (int i = 0; i < trickling && i < static_cast<int>(sockets.size()); ++i)
                send(sockets[static_cast<std::size_t>(i)], at < head.size() ? &head[at] : "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int wait = 0; wait < 50 && !stop; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const Latency latency = ReaderRequests(port, request);
    stop = true;
    trickle.join();
    for (int fd : sockets) close(fd);
    return latency;
}

// --- Memory ----------------------------------------------------------------------------------

std::size_t StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::strlen(field)));
    return 0;
}

// The process's peak resident memory from now on is measured from its present size.
std::size_t ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKilobytes("VmRSS:");
}

double PeakGrowthMb(std::size_t baseKb) { return static_cast<double>(StatusKilobytes("VmHWM:") - baseKb) / 1024; }

// Sends the head, then piece after piece as long as the server takes them (count times), then
// the tail; the answer's status line. Nothing large is made in this process.
std::string SendHuge(int port, const std::string& head, const std::string& piece, std::size_t count,
                     const std::string& tail) {
    const int fd = test::ConnectLoopback(port);
    if (fd < 0) return "no connection";
    bool taken = send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    for (std::size_t i = 0; i < count && taken; ++i) taken = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
    if (taken) send(fd, tail.data(), tail.size(), MSG_NOSIGNAL);
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    close(fd);
    const std::string answer(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return answer.substr(0, answer.find("\r\n"));
}

void MemoryFigures(int port) {
    const std::string host = viewer::LoopbackHost(port);
    std::size_t base = ResetPeak();
    std::string status = SendHuge(port, "POST /index.htm HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 1073741824\r\n\r\n",
                                  std::string(1 << 20, 'x'), 1024, "");
    std::printf("  a body of 1 GB to a foreign Host: \"%s\", peak growth %.1f MB\n", status.c_str(), PeakGrowthMb(base));
    base = ResetPeak();
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "X-A: b\r\n";
    status = SendHuge(port, "GET /index.htm HTTP/1.1\r\nHost: " + host + "\r\n", lines, 300, "\r\n");
    std::printf("  3,000,000 header lines: \"%s\", peak growth %.1f MB\n", status.c_str(), PeakGrowthMb(base));

    // A page that inflates to 256 MiB, fetched by 8 clients at once.
    constexpr std::size_t BombBytes = std::size_t{256} << 20;
    auto bomb = std::make_unique<Served>(
        BuildArchive({{"config.ini", "[params]\r\nstart=bomb.htm\r\n"}, {"folioview.dll", "library"},
                      {"bomb.htm", "<p>" + std::string(BombBytes, 'a')}},
                     BestLevelIndex));
    const int bombPort = bomb->manager->Port;
    base = ResetPeak();
    std::vector<std::thread> clients;
    std::atomic<std::size_t> received{0};
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            const int fd = test::ConnectLoopback(bombPort);
            const std::string request =
                "GET /bomb.htm HTTP/1.0\r\nHost: " + viewer::LoopbackHost(bombPort) + "\r\n\r\n";
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::vector<char> buffer(1 << 20);
            for (ssize_t n; (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0;) received += static_cast<std::size_t>(n);
            close(fd);
        });
    for (auto& client : clients) client.join();
    std::printf("  8 clients at once fetching a page that inflates to 256 MiB: %.0f MiB received, peak growth %.1f MB\n",
                static_cast<double>(received) / (1 << 20), PeakGrowthMb(base));
}

// --- The run ---------------------------------------------------------------------------------

void Check(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error(what);
}

int Run(int argc, char** argv) {
    for (const char* needed : {Wrk, KiwixServe, "/usr/bin/zimwriterfs"})
        Check(access(needed, X_OK) == 0, std::string(needed) + " is missing: scripts/bench installs it");
    Check(std::filesystem::is_directory(CppReferenceFolder),
          std::string(CppReferenceFolder) + " is missing: scripts/bench installs it");
    const int rounds = Repetitions(argc, argv, 3);

    TempFolder scratch;
    Served ours(BuildBookArchive(scratch));
    const int port = ours.manager->Port;
    const std::string zim = (scratch.Path() / "book.zim").string();
    const std::string makeZim = std::string(QUILL_BENCH_SOURCE_DIR) + "/make-peer-zim";
    const test::ProcessResult made =
        test::RunProcess({makeZim, CppReferenceFolder, WelcomePage, zim}, {}, std::chrono::minutes(10));
    Check(made.exitCode == 0, "make-peer-zim failed: " + made.err);
    const int kiwixPort = test::FreeLoopbackPort();
    Background kiwix({KiwixServe, "-n", "-i", "127.0.0.1", "-p", std::to_string(kiwixPort), zim});

    const std::string ourUrl = "http://127.0.0.1:" + std::to_string(port) + "/" + MeasuredPage;
    const std::string kiwixUrl = "http://127.0.0.1:" + std::to_string(kiwixPort) + "/book/" + MeasuredPage;
    // Both serve the page: ours as the stored stream when the request takes deflate.
    const std::string page = ReadWholeFile(std::string(CppReferenceFolder) + "/" + MeasuredPage);
    const std::string plain =
        Fetch(port, PageRequest("/" + std::string(MeasuredPage), viewer::LoopbackHost(port), false));
    Check(plain.size() > page.size() && plain.compare(plain.size() - page.size(), page.size(), page) == 0,
          "the page server does not serve the page");
    const std::string stored =
        Fetch(port, PageRequest("/" + std::string(MeasuredPage), viewer::LoopbackHost(port), true));
    Check(stored.find("Content-Encoding: deflate\r\n") != std::string::npos, "the stored stream is not sent");
    for (int wait = 0; Fetch(kiwixPort, PageRequest("/book/" + std::string(MeasuredPage), "127.0.0.1", false))
                           .rfind("HTTP/1.1 200", 0) != 0;
         ++wait) {
        Check(wait < 100, "kiwix-serve does not serve the page");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("page %s, %zu bytes; wrk %s per figure, %d rounds interleaved, medians\n", MeasuredPage, page.size(),
                LoadSeconds, rounds);

    std::vector<Row> rows;
    for (bool browser : {true, false})
        for (int connections : {1, 8, 64}) rows.push_back({connections, browser, {}, {}, {}, {}});
    TodaysServer today(*ours.manager);
    const std::string todayUrl = "http://127.0.0.1:" + std::to_string(today.Port()) + "/" + MeasuredPage;
    for (int round = 0; round < rounds; ++round)
        for (Row& row : rows) {
            row.Ours.push_back(RunWrk(ourUrl, row.Connections, row.BrowserHeaders, false));
            row.Peer.push_back(RunWrk(kiwixUrl, row.Connections, row.BrowserHeaders, false));
            row.OursClosing.push_back(RunWrk(ourUrl, row.Connections, row.BrowserHeaders, true));
            row.Today.push_back(RunWrk(todayUrl, row.Connections, row.BrowserHeaders, false));
        }
    std::printf("\n| request headers | connections | page server req/s | kiwix-serve -n req/s | ratio | page server p50 / p99 ms"
                " | kiwix-serve p50 / p99 ms | page server, one request per connection: req/s, ratio"
                " | before (cpp-httplib): req/s, ratio, p50 ms |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const Load served = MedianOf(row.Ours), peer = MedianOf(row.Peer), closing = MedianOf(row.OursClosing),
                   before = MedianOf(row.Today);
        std::printf("| %s | %d | %.0f | %.0f | %.2fx | %.2f / %.2f | %.2f / %.2f | %.0f, %.2fx | %.0f, %.2fx, %.2f |\n",
                    row.BrowserHeaders ? "browser's (Accept-Encoding: gzip, deflate, br)" : "no Accept-Encoding",
                    row.Connections, served.RequestsPerSecond, peer.RequestsPerSecond,
                    served.RequestsPerSecond / peer.RequestsPerSecond, served.P50Ms, served.P99Ms, peer.P50Ms, peer.P99Ms,
                    closing.RequestsPerSecond, closing.RequestsPerSecond / peer.RequestsPerSecond,
                    before.RequestsPerSecond, before.RequestsPerSecond / peer.RequestsPerSecond, before.P50Ms);
    }

    std::printf("\nHostile clients (the reader's 50 requests of the page, each on a new connection):\n");
    const std::string request = PageRequest("/" + std::string(MeasuredPage), viewer::LoopbackHost(port), true);
    for (auto [trickling, idle] : {std::pair{0, 0}, std::pair{200, 1000}}) {
        const Latency latency = UnderHostileLoad(port, request, trickling, idle);
        std::printf("  %d clients trickling heads, %d idle: p50 %.2f ms, p99 %.2f ms, %d failed\n", trickling, idle,
                    latency.P50Ms, latency.P99Ms, latency.Failed);
    }
    std::printf("\nMemory (peak resident growth of the process that serves):\n");
    MemoryFigures(port);
    return 0;
}

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    try {
        return quill::bench::Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_serving: %s\n", error.what());
        return 1;
    }
}
