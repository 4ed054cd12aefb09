// Serving: a 100 KB page through the real loopback page server (an ebook manager with a pending
// navigation), one request per connection as the browser sends them, with 1 and 8 clients at
// once; against the time to inflate that entry alone.

#include "bench/BenchSupport.h"
#include "viewer/core/EbookManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <memory>
#include <thread>

namespace quill::bench {
namespace {

constexpr std::size_t PageSize = 100 * 1024;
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
                                {"page.htm", page}},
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

double Percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

void ServeOverLoopback(benchmark::State& state) {
    ServedEbook& ebook = Ebook();
    const auto clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
        std::atomic<int> failures{0};
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + RunFor;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", ebook.manager->Port);
                client.set_keep_alive(false);
                auto& mine = latencies[static_cast<std::size_t>(c)];
                while (std::chrono::steady_clock::now() < deadline) {
                    const auto sent = std::chrono::steady_clock::now();
                    auto result = client.Get("/page.htm");
                    const auto answered = std::chrono::steady_clock::now();
                    if (!result || result->status != 200 || result->body.size() != ebook.page.size()) ++failures;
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
BENCHMARK(InflateEntryAlone)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    const double inflateUs = collector.SecondsPerIteration("InflateEntryAlone") * 1e6;
    const double cores = std::min(8.0, static_cast<double>(std::max(1u, std::thread::hardware_concurrency())));
    std::printf("100 KB page, one request per connection; inflating it alone takes %.1f us\n", inflateUs);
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
