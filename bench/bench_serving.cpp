// Serving: a 100 KB page through the real loopback page server (an ebook manager with a pending
// navigation), one request per connection as the browser sends them, with 1 and 8 clients at
// once; against the time to inflate that entry alone. Beside it, what the parts cost: the request
// handler called directly, and a request for an entry of a few bytes.

#include "bench/BenchSupport.h"
#include "viewer/core/EbookManager.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quill::bench {
namespace {

constexpr std::size_t PageSize = 100 * 1024;
constexpr std::string_view TinyPage = "<p>tiny</p>";
constexpr auto RunFor = std::chrono::seconds(3);
// Above the ports the tests use, so that a test run beside the benchmark is not disturbed.
constexpr std::int32_t BenchFirstPort = 17055;

struct ServedEbook {
    ServedEbook() {
        std::mt19937 random(7);
        page = GeneratePage(random, PageSize);
        page.resize(PageSize);
        archive = BuildArchive({{"config.ini", "[params]\r\nstart=page.htm\r\n"},
                                {"folioview.dll", "library"},
                                {"page.htm", page},
                                {"tiny.htm", std::string(TinyPage)}},
                               BestLevelIndex);
        TManagerOptions options;
        options.FirstPort = BenchFirstPort;
        manager = std::make_unique<TEbookManager>(archive.data(), options);
        manager->History->AddTransaction("http://127.0.0.1:" + manager->PortText + "/page.htm");
    }

    std::string page;
    std::string archive;
    std::unique_ptr<TEbookManager> manager;
};

ServedEbook& Ebook() {
    static ServedEbook ebook;
    return ebook;
}

// One GET on a connection of its own, read to the server's close, as a browser's request is.
// The answer's body size; nothing when the request failed or the status was not 200.
std::optional<std::size_t> Fetch(int port, const std::string& path, std::vector<char>& buffer) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    std::size_t received = 0;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    while (ok) {
        if (received == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = recv(fd, buffer.data() + received, buffer.size() - received, 0);
        if (n < 0) ok = false;
        if (n <= 0) break;
        received += static_cast<std::size_t>(n);
    }
    close(fd);
    const std::string_view answer(buffer.data(), received);
    const std::size_t headerEnd = answer.find("\r\n\r\n");
    if (!ok || answer.substr(0, 13) != "HTTP/1.1 200 " || headerEnd == std::string_view::npos) return std::nullopt;
    return received - headerEnd - 4;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// Clients at once request path for a few seconds; every answer must be 200 with size bytes.
void Serve(benchmark::State& state, int clients, const std::string& path, std::size_t size) {
    ServedEbook& ebook = Ebook();
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
        std::atomic<int> failures{0};
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + RunFor;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                std::vector<char> buffer(256 * 1024);
                auto& mine = latencies[static_cast<std::size_t>(c)];
                while (std::chrono::steady_clock::now() < deadline) {
                    const auto sent = std::chrono::steady_clock::now();
                    const std::optional<std::size_t> body = Fetch(ebook.manager->Port, path, buffer);
                    const auto answered = std::chrono::steady_clock::now();
                    if (body != size) ++failures;
                    mine.push_back(std::chrono::duration<double, std::micro>(answered - sent).count());
                }
            });
        for (auto& thread : threads) thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (failures > 0) {
            state.SkipWithError("some requests failed");
            break;
        }
        std::vector<double> all;
        for (auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
        std::sort(all.begin(), all.end());
        state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_us"] = Percentile(all, 0.50);
        state.counters["p99_us"] = Percentile(all, 0.99);
    }
}

void ServeOverLoopback(benchmark::State& state) {
    Serve(state, static_cast<int>(state.range(0)), "/page.htm", PageSize);
}

// What a request costs besides its page.
void ServeTinyPage(benchmark::State& state) { Serve(state, 1, "/tiny.htm", TinyPage.size()); }

// The request handler alone, called in this thread: what it adds to inflating.
void HandlerAlone(benchmark::State& state) {
    ServedEbook& ebook = Ebook();
    const TPageRequest request{"/page.htm", "127.0.0.1:" + ebook.manager->PortText, std::nullopt};
    for (auto _ : state) {
        TPageResponse response = ebook.manager->ServePage(request);
        if (response.Body.size() != PageSize) state.SkipWithError("the page was not served");
        benchmark::DoNotOptimize(response.Body.data());
    }
}

void InflateEntryAlone(benchmark::State& state) {
    ServedEbook& ebook = Ebook();
    for (auto _ : state) {
        MemoryStream body;
        ebook.manager->Invoker->ExtractEntry(2, body);
        benchmark::DoNotOptimize(body.Bytes().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PageSize));
}

BENCHMARK(ServeOverLoopback)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ServeTinyPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HandlerAlone)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(InflateEntryAlone)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    const double inflateUs = collector.SecondsPerIteration("InflateEntryAlone") * 1e6;
    const double cores = std::min(8.0, static_cast<double>(std::max(1u, std::thread::hardware_concurrency())));
    std::printf("100 KB page, one request per connection; inflating it alone takes %.1f us, the handler %.1f us,"
                " a request for %zu bytes %.1f us (p50)\n",
                inflateUs, collector.SecondsPerIteration("HandlerAlone") * 1e6, TinyPage.size(),
                collector.Counter("ServeTinyPage", "p50_us"));
    for (int clients : {1, 8}) {
        const std::string run = "ServeOverLoopback/" + std::to_string(clients);
        const std::string label = std::to_string(clients) + (clients == 1 ? " client" : " clients");
        const double parallel = std::min(static_cast<double>(clients), cores);
        PrintComparison("serving, " + label + ": requests/s", collector.Counter(run, "requests_per_s"), "1/s",
                        "inflate alone x " + std::to_string(static_cast<int>(parallel)) + " threads",
                        inflateUs > 0 ? parallel * 1e6 / inflateUs : 0, true);
        PrintComparison("serving, " + label + ": p50 latency", collector.Counter(run, "p50_us"), "us",
                        "inflate alone", inflateUs, false);
        PrintComparison("serving, " + label + ": p99 latency", collector.Counter(run, "p99_us"), "us",
                        "inflate alone", inflateUs, false);
    }
    return 0;
}
