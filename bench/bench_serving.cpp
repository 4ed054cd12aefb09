// Serving: a real book (Debian's cppreference-doc-en-html, made into an ebook archive by the
// builder's archive writer at "Best compression") through the page server, driven as the viewer's
// browser engine drives it: its secret on every request and its request headers for each kind of
// file. Two loads: one 54 KB page over and over, and the whole book (every page, picture, style
// sheet and script in the builder's list order, each connection starting at its own place). Each
// with and without the engine's headers, on kept connections and with Connection: close, at 1, 8
// and 64 connections. The peer is kiwix-serve with as many threads as the page server, serving a
// ZIM of the same files (bench/make-peer-zim) in the same run, interleaved round by round.
//
// Every answer of both servers is checked: its status and its bytes against the answer fetched
// and decoded before the load and compared with the book's file; an answer carrying the refusal
// text fails whatever its status.
//
// Options: --benchmark_repetitions=N (default 3) rounds; the median of each figure is shown.

#include "bench/BenchSupport.h"
#include "bench/LoadClient.h"
#include "bench/PageServing.h"
#include "bench/RealBooks.h"
#include "support/LoopbackSockets.h"
#include "support/ProcessRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quill::bench {
namespace {

constexpr const char* MeasuredPage = "en/cpp/container/vector.html";  // 53,685 bytes
constexpr const char* KiwixServe = "/usr/bin/kiwix-serve";
constexpr auto LoadTime = std::chrono::seconds(3);

// As many threads as the page server runs: one per processor, 2 to 8.
unsigned PageServerThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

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

void Check(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error(what);
}

// kiwix-serve adds a link of its own to the head of every HTML page; the rest is the file.
std::string WithoutKiwixRootLink(std::string body) {
    const std::string link = "<link type=\"root\" href=\"";
    if (const auto at = body.find(link); at != std::string::npos)
        if (const auto end = body.find("\">", at + link.size()); end != std::string::npos) body.erase(at, end + 2 - at);
    return body;
}

// A server under load: its port, the prefix of its paths, whether it gets the secret, and its
// answer's body as the book's file.
struct Server {
    std::string Name;
    int Port;
    std::string Prefix;
    bool Secret;
    std::string (*AsFile)(std::string);
    std::string Host() const { return "127.0.0.1:" + std::to_string(Port); }
};

// The exchanges for the files, each answer fetched once and checked against the file.
std::vector<Expected> CheckedExchanges(const Server& server, const std::vector<std::string>& files,
                                       const RequestStyle& style) {
    std::vector<Expected> exchanges;
    for (const std::string& file : files) {
        Expected exchange{EngineRequest(server.Prefix, file, server.Host(), style), 200, {}};
        Answer answer = FetchOnce(server.Port, exchange.Request);
        Check(answer.Status == 200, server.Name + " answers " + std::to_string(answer.Status) + " for " + file);
        Check(server.AsFile(DecodedBody(answer.Body, answer.ContentEncoding)) ==
                  ReadWholeFile(std::string(CppReferenceFolder) + "/" + file),
              server.Name + " sends another body for " + file);
        exchange.Body = std::move(answer.Body);
        exchanges.push_back(std::move(exchange));
    }
    return exchanges;
}

// The same exchanges with Connection: close.
std::vector<Expected> Closing(std::vector<Expected> exchanges) {
    for (Expected& exchange : exchanges) {
        const auto at = exchange.Request.find("Connection: keep-alive\r\n");
        exchange.Request.replace(at, std::string("Connection: keep-alive").size(), "Connection: close");
    }
    return exchanges;
}

struct Workload {
    std::string Name;
    bool BrowserHeaders;
    bool CloseEach;
    std::vector<Expected> Ours, Peer;
};

struct Row {
    const Workload* Load;
    int Connections;
    std::vector<LoadFigures> Ours, Peer;
};

LoadFigures MedianOf(const std::vector<LoadFigures>& runs) {
    std::vector<double> rate, p50, p99;
    LoadFigures median;
    for (const LoadFigures& run : runs) {
        rate.push_back(run.RequestsPerSecond);
        p50.push_back(run.P50Ms);
        p99.push_back(run.P99Ms);
        median.Failed += run.Failed;
        if (median.FirstFailure.empty()) median.FirstFailure = run.FirstFailure;
    }
    median.RequestsPerSecond = Median(rate);
    median.P50Ms = Median(p50);
    median.P99Ms = Median(p99);
    return median;
}

int Run(int argc, char** argv) {
    for (const char* needed : {KiwixServe, "/usr/bin/zimwriterfs"})
        Check(access(needed, X_OK) == 0, std::string(needed) + " is missing: scripts/bench installs it");
    Check(std::filesystem::is_directory(CppReferenceFolder),
          std::string(CppReferenceFolder) + " is missing: scripts/bench installs it");
    const int rounds = Repetitions(argc, argv, 3);

    std::vector<std::string> files;
    ServedBook book(BuildCppReferenceArchive(files));
    TempFolder scratch;
    const std::string zim = (scratch.Path() / "book.zim").string();
    const test::ProcessResult made =
        test::RunProcess({std::string(QUILL_BENCH_SOURCE_DIR) + "/make-peer-zim", CppReferenceFolder, WelcomePage, zim},
                         {}, std::chrono::minutes(10));
    Check(made.exitCode == 0, "make-peer-zim failed: " + made.err);
    const int kiwixPort = test::FreeLoopbackPort();
    const unsigned threads = PageServerThreads();
    Background kiwix(
        {KiwixServe, "-n", "-t", std::to_string(threads), "-i", "127.0.0.1", "-p", std::to_string(kiwixPort), zim});
    const Server ours{"the page server", book.Port(), "/", true, [](std::string body) { return body; }};
    const Server peer{"kiwix-serve", kiwixPort, "/book/", false, WithoutKiwixRootLink};
    const auto peerAnswers = [&] {
        try {
            return FetchOnce(kiwixPort, EngineRequest(peer.Prefix, WelcomePage, peer.Host(), {false, true, false}))
                       .Status == 200;
        } catch (const std::exception&) {
            return false;
        }
    };
    for (int wait = 0; !peerAnswers(); ++wait) {
        Check(wait < 100, "kiwix-serve does not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    std::vector<Workload> loads;
    for (bool browser : {true, false}) {
        const RequestStyle style{browser, false, true};
        const RequestStyle peerStyle{browser, false, false};
        for (const auto& [name, list] : {std::pair<std::string, std::vector<std::string>>{"whole book", files},
                                         {std::string("page ") + MeasuredPage, {MeasuredPage}}}) {
            Workload kept{name, browser, false, CheckedExchanges(ours, list, style),
                          CheckedExchanges(peer, list, peerStyle)};
            Workload closing{name, browser, true, Closing(kept.Ours), Closing(kept.Peer)};
            loads.push_back(std::move(kept));
            loads.push_back(std::move(closing));
        }
    }
    std::printf(
        "every answer of both servers checked against the book's files; kiwix-serve -t %u, the page server "
        "%u threads; %lld s per figure, %d rounds interleaved, medians; load %s\n",
        threads, threads, static_cast<long long>(LoadTime.count()), rounds, LoadAverage().c_str());

    std::vector<Row> rows;
    for (const Workload& load : loads)
        for (int connections : {1, 8, 64}) rows.push_back({&load, connections, {}, {}});
    for (int round = 0; round < rounds; ++round) {
        for (Row& row : rows) {
            row.Ours.push_back(RunLoad(ours.Port, row.Load->Ours, row.Connections, row.Load->CloseEach, LoadTime));
            row.Peer.push_back(RunLoad(peer.Port, row.Load->Peer, row.Connections, row.Load->CloseEach, LoadTime));
        }
        std::printf("round %d of %d done; load %s\n", round + 1, rounds, LoadAverage().c_str());
        std::fflush(stdout);
    }

    std::printf(
        "\n| files | request headers | connections | page server req/s | kiwix-serve req/s | ratio | page server "
        "p50 / p99 ms | kiwix-serve p50 / p99 ms | failed: page server / kiwix-serve |\n"
        "|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> goals;
    for (const Row& row : rows) {
        const LoadFigures served = MedianOf(row.Ours), other = MedianOf(row.Peer);
        const double ratio = served.RequestsPerSecond / other.RequestsPerSecond;
        std::printf("| %s | %s | %d%s | %.0f | %.0f | %.2fx | %.2f / %.2f | %.2f / %.2f | %zu / %zu |\n",
                    row.Load->Name.c_str(), row.Load->BrowserHeaders ? "engine's" : "Host only", row.Connections,
                    row.Load->CloseEach ? ", Connection: close" : " kept", served.RequestsPerSecond,
                    other.RequestsPerSecond, ratio, served.P50Ms, served.P99Ms, other.P50Ms, other.P99Ms, served.Failed,
                    other.Failed);
        for (const auto& [who, figures] : {std::pair{"page server", &served}, std::pair{"kiwix-serve", &other}})
            if (!figures->FirstFailure.empty())
                std::printf("    first failure of the %s: %s\n", who, figures->FirstFailure.c_str());
        if (row.Load->Name != "whole book" || row.Load->CloseEach) continue;
        const double wanted = row.Load->BrowserHeaders ? 2.0 : 1.5;
        char goal[200];
        std::snprintf(goal, sizeof goal, "whole book, %s, %d connection(s): %.2fx kiwix-serve, goal at least %.1fx: %s",
                      row.Load->BrowserHeaders ? "engine's headers" : "Host only", row.Connections, ratio, wanted,
                      ratio >= wanted && served.Failed == 0 ? "met" : "NOT met");
        goals.push_back(goal);
        if (row.Connections == 1) {
            std::snprintf(goal, sizeof goal, "whole book, %s, 1 connection: p99 %.2f ms, goal under 2 ms: %s",
                          row.Load->BrowserHeaders ? "engine's headers" : "Host only", served.P99Ms,
                          served.P99Ms < 2.0 ? "met" : "NOT met");
            goals.push_back(goal);
        }
    }
    std::printf("\nGoals:\n");
    for (const std::string& goal : goals) std::printf("  %s\n", goal.c_str());
    return 0;
}

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    return quill::bench::RunPrintingFigures("bench_serving", quill::bench::Run, argc, argv);
}
