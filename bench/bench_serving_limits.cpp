// The page server against hostile and greedy clients, measured in the serving process: the
// reader's requests (each on a new connection, with the engine's headers and secret) while
// other clients trickle heads, sit idle, send wrong passwords or ask for a highlighted page that
// inflates to 256 MiB; how long Stop() takes while such requests run; and the memory and
// descriptors that requests beyond the limits, clients that never read, and 8,500 slow readers
// cost. Pages are generated; the login is a real verifier (100,000 rounds).
//
// Options: --quick takes fewer greedy clients (for a look on a busy machine); other options are
// ignored. Nothing here is compared with a peer: the figures stand beside the same figures of
// earlier runs in bench/README.md.

#include "bench/BenchSupport.h"
#include "bench/LoadClient.h"
#include "bench/PageServing.h"
#include "bench/RealBooks.h"
#include "package/ArchiveFormat.h"
#include "package/PasswordVerifier.h"
#include "support/LoopbackSockets.h"
#include "support/SocketExchange.h"
#include "viewer/core/HttpPageServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quill::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t BombBytes = std::size_t{256} << 20;
constexpr const char* RightLogin = "Authorization: Basic YW5uYTpyaWdodCBwYWdl";  // anna:right page
constexpr const char* WrongLogin = "Authorization: Basic YW5uYTp3cm9uZw==";      // anna:wrong
constexpr const char* AbsentWord = "qzxqzx";  // highlighted, found nowhere: every byte is scanned

struct Counts {
    int WrongPasswords = 16;
    int Highlighting = 8;
    int NotReading = 24;
    int SlowReaders = 8500;
};

// --- Requests --------------------------------------------------------------------------------

std::string WithHeader(std::string request, const std::string& header) {
    return request.insert(request.size() - 2, header + "\r\n");
}

std::string Request(const ServedBook& book, const std::string& page, bool login) {
    const std::string request = EngineRequest("/", page, book.Host(), {true, true, true});
    return login ? WithHeader(request, RightLogin) : request;
}

// A request without Accept-Encoding, so that the page is inflated as it is sent.
std::string InflatingRequest(const ServedBook& book, const std::string& page) {
    return EngineRequest("/", page, book.Host(), {false, true, true});
}

struct Latency {
    double P50Ms = 0, P99Ms = 0, MaxMs = 0;
    int Failed = 0;
};

// The reader's 50 requests of the page, each on a new connection as a browser's first one is.
Latency ReaderRequests(int port, const std::string& request) {
    std::vector<double> times;
    Latency latency;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        try {
            const Answer answer = FetchOnce(port, request);
            if (answer.Status != 200 || answer.Body.find(viewer::TransactionNotInitiatedText) != std::string::npos)
                ++latency.Failed;
        } catch (const std::exception&) {
            ++latency.Failed;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    latency.P50Ms = times[times.size() / 2];
    latency.P99Ms = times[times.size() * 99 / 100];
    latency.MaxMs = times.back();
    return latency;
}

void PrintLatency(const char* beside, const Latency& latency) {
    std::printf("  the reader %-62s p50 %7.2f ms, p99 %7.2f ms, max %7.2f ms, %d failed\n", beside, latency.P50Ms,
                latency.P99Ms, latency.MaxMs, latency.Failed);
}

// Clients that repeat one request until the reader is done, each on a thread of its own.
class Repeaters {
public:
    Repeaters(int count, int port, std::string request) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, port, request] {
                while (!stop_) {
                    try {
                        FetchOnce(port, request);
                    } catch (const std::exception&) {}
                }
            });
    }
    ~Repeaters() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// --- Memory and descriptors ------------------------------------------------------------------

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

// Signed: the kernel's resident counts are kept per thread and gathered lazily, so the peak read
// after a reset can lie a little below the size read at the reset.
double PeakGrowthMb(std::size_t baseKb) {
    return (static_cast<double>(StatusKilobytes("VmHWM:")) - static_cast<double>(baseKb)) / 1024;
}
double GrowthMb(std::size_t baseKb) {
    return (static_cast<double>(StatusKilobytes("VmRSS:")) - static_cast<double>(baseKb)) / 1024;
}

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Waits until measure() has not changed for a second, ten seconds at most.
void SettleOn(const std::function<std::size_t()>& measure) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::size_t last = measure();
    auto steadySince = Clock::now();
    while (Clock::now() < deadline && Clock::now() - steadySince < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (const std::size_t now = measure(); now != last) {
            last = now;
            steadySince = Clock::now();
        }
    }
}

// Connections with a small receive window that send their request and then never read.
std::vector<int> SendAndNeverRead(int port, const std::string& request, int count) {
    std::vector<int> sockets;
    const sockaddr_in address = test::LoopbackAddress(port);
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        const int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        sockets.push_back(fd);
    }
    return sockets;
}

void CloseAll(std::vector<int>& sockets) {
    for (int fd : sockets) close(fd);
    sockets.clear();
}

// Sends the head, then piece after piece as long as the server takes them (count times), then
// the tail; the answer's status line. Nothing large is made in this process.
std::string SendHuge(int port, const std::string& head, const std::string& piece, std::size_t count,
                     const std::string& tail) {
    const int fd = test::ConnectLoopback(port);
    if (fd < 0) return "no connection";
    bool taken = send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    for (std::size_t i = 0; i < count && taken; ++i) taken = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
    const std::string answer = test::SendAndReadUntilClose(fd, taken ? tail : std::string());
    return answer.substr(0, answer.find("\r\n"));
}

// --- The figures -----------------------------------------------------------------------------

void HostileClients(const ServedBook& open, const ServedBook& guarded, const Counts& counts) {
    std::printf("\nThe reader's 50 requests of a 54 KB page, each on a new connection:\n");
    const std::string reader = Request(open, "page.htm", false);
    PrintLatency("alone", ReaderRequests(open.Port(), reader));
    {
        std::vector<int> sockets;
        for (int i = 0; i < 1200; ++i)
            if (const int fd = test::ConnectLoopback(open.Port()); fd >= 0) sockets.push_back(fd);
        std::atomic<bool> stop{false};
        // 200 of them send a byte of a head every half second.
        std::thread trickle([&] {
            const std::string head = "GET /page.htm HTTP/1.1\r\nHost: " + open.Host() + "\r\nX-Slow: ";
            for (std::size_t at = 0; !stop; ++at) {
                for (std::size_t i = 0; i < 200 && i < sockets.size(); ++i)
                    send(sockets[i], at < head.size() ? &head[at] : "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int wait = 0; wait < 50 && !stop; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        PrintLatency("beside 200 clients trickling heads and 1,000 idle", ReaderRequests(open.Port(), reader));
        stop = true;
        trickle.join();
        CloseAll(sockets);
    }
    {
        const std::string guardedReader = Request(guarded, "page.htm", true);
        ReaderRequests(guarded.Port(), guardedReader);  // the reader's login, remembered from here on
        PrintLatency("of a book with a login, alone", ReaderRequests(guarded.Port(), guardedReader));
        Repeaters wrong(counts.WrongPasswords, guarded.Port(),
                        WithHeader(EngineRequest("/", "page.htm", guarded.Host(), {true, true, true}), WrongLogin));
        const std::string beside = "of that book beside " + std::to_string(counts.WrongPasswords) + " wrong passwords";
        PrintLatency(beside.c_str(), ReaderRequests(guarded.Port(), guardedReader));
    }
    {
        open.Manager->SetHighlight(AbsentWord, false);
        Repeaters highlighting(counts.Highlighting, open.Port(), Request(open, "bomb.htm", false));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string beside =
            "beside " + std::to_string(counts.Highlighting) + " highlighted requests of a 256 MiB page";
        PrintLatency(beside.c_str(), ReaderRequests(open.Port(), reader));
        open.Manager->ClearHighlight();
    }
}

void StopTime(const std::string& archive, const Counts& counts) {
    ServedBook book(archive);
    book.Manager->SetHighlight(AbsentWord, false);
    std::vector<std::thread> clients;
    for (int i = 0; i < counts.Highlighting; ++i)
        clients.emplace_back([&] {
            try {
                FetchOnce(book.Port(), Request(book, "bomb.htm", false));
            } catch (const std::exception&) {}
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    book.Manager->Server->Stop();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (std::thread& client : clients) client.join();
    std::printf("\nStop() while %d highlighted requests of a 256 MiB page run: %.1f ms\n", counts.Highlighting, ms);
}

void MemoryFigures(const ServedBook& open, const Counts& counts) {
    std::printf("\nMemory (growth of the serving process's peak resident size, reset before each):\n");
    const int port = open.Port();
    std::size_t base = ResetPeak();
    std::string status =
        SendHuge(port, "POST /page.htm HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 1073741824\r\n\r\n",
                 std::string(1 << 20, 'x'), 1024, "");
    std::printf("  a body of 1 GB to a foreign Host: \"%s\", %.1f MB\n", status.c_str(), PeakGrowthMb(base));
    base = ResetPeak();
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "X-A: b\r\n";
    status = SendHuge(port, "GET /page.htm HTTP/1.1\r\nHost: " + open.Host() + "\r\n", lines, 300, "\r\n");
    std::printf("  3,000,000 header lines: \"%s\", %.1f MB\n", status.c_str(), PeakGrowthMb(base));

    base = ResetPeak();
    {
        std::vector<std::thread> clients;
        std::atomic<std::size_t> received{0};
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&] {
                const int fd = test::ConnectLoopback(port);
                const std::string request = InflatingRequest(open, "bomb.htm");
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::vector<char> buffer(1 << 20);
                for (ssize_t n; (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
                    received += static_cast<std::size_t>(n);
                close(fd);
            });
        for (auto& client : clients) client.join();
        std::printf("  8 clients at once reading a page that inflates to 256 MiB: %.0f MiB received, %.1f MB\n",
                    static_cast<double>(received) / (1 << 20), PeakGrowthMb(base));
    }

    open.Manager->SetHighlight(AbsentWord, false);
    base = ResetPeak();
    std::vector<int> idle = SendAndNeverRead(port, Request(open, "bomb.htm", false), counts.NotReading);
    SettleOn([] { return StatusKilobytes("VmHWM:") / 10240; });
    std::printf("  %d clients asking for the highlighted 256 MiB page and never reading: %.1f MB\n", counts.NotReading,
                PeakGrowthMb(base));
    CloseAll(idle);
    open.Manager->ClearHighlight();

    // The page's stream is checked before: otherwise each reader's first request defers that check,
    // and those past the bound of waiting work are answered 503 at once.
    FetchOnce(port, InflatingRequest(open, "large.htm"));
    const std::size_t descriptors = OpenDescriptors();
    base = ResetPeak();
    std::vector<int> slow = SendAndNeverRead(port, InflatingRequest(open, "large.htm"), counts.SlowReaders);
    const auto held = [&] { return OpenDescriptors() - slow.size() - descriptors; };
    SettleOn(held);
    std::printf(
        "  %zu slow readers of a 4 MB page (connected of %d): the server holds %zu descriptors, resident size "
        "%+.1f MB (peak %+.1f MB)\n",
        slow.size(), counts.SlowReaders, held(), GrowthMb(base), PeakGrowthMb(base));
    CloseAll(slow);
}

std::string BuildPages(bool login) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, std::string>> files = {
        {"config.ini", "[params]\r\nstart=page.htm\r\n" +
                           (login ? "[users]\r\nanna=" + MakePasswordVerifier("right page") + "\r\n" : std::string())},
        {"folioview.dll", "library"},
        {"page.htm", GeneratePage(random, 54 * 1024)}};
    if (!login) {
        files.emplace_back("large.htm", GeneratePage(random, 4 << 20));
        // At the bound exactly, so that it is served whole, not refused as too large.
        files.emplace_back("bomb.htm", "<p>" + std::string(BombBytes - 3, 'a'));
    }
    return BuildArchive(files, BestLevelIndex);
}

int Run(int argc, char** argv) {
    Counts counts;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--quick") counts = {16, 2, 3, 1000};
    // Room for the slow readers' own ends as well as the server's: the server raises the soft
    // limit only when it is lower.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const std::string archive = BuildPages(false);
    ServedBook open(archive);
    ServedBook guarded(BuildPages(true));
    std::printf("the page server on %u processors; load %s\n", std::thread::hardware_concurrency(),
                LoadAverage().c_str());
    HostileClients(open, guarded, counts);
    StopTime(archive, counts);
    MemoryFigures(open, counts);
    return 0;
}

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    return quill::bench::RunPrintingFigures("bench_serving_limits", quill::bench::Run, argc, argv);
}
