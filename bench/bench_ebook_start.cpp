// Ebook start: wall time from starting a built ebook to its start page loaded, against a minimal
// Qt WebEngine program loading the same page from a file. Each page reports its load event to a
// beacon server of this program; the time runs from the program's start to that report.
// Two books: one generated page, and Debian's cppreference-doc-en-html (4,527 files, its start
// page with its style sheets and scripts) when it is installed (scripts/bench installs it).
// Needs a display (scripts/bench runs it under xvfb-run).

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ResSetup.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <future>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quill::bench {
namespace {

constexpr auto LoadTimeout = std::chrono::seconds(60);
constexpr const char* ViewerLibrary = QUILL_BIN_DIR "/folioview.dll";
constexpr const char* RealBookStartPage = "en/index.html";

// Answers GET /loaded and lets one waiter at a time know that it came.
class Beacon {
public:
    Beacon() {
        server_.Get("/loaded", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "image/gif");
            std::lock_guard guard(lock_);
            if (waiting_) {
                waiting_->set_value();
                waiting_.reset();
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Beacon() {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

    std::future<void> Expect() {
        std::lock_guard guard(lock_);
        waiting_.emplace();
        return waiting_->get_future();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::optional<std::promise<void>> waiting_;
};

// The page with a script that reports its load event to the beacon.
std::string WithLoadReport(std::string page, int beaconPort) {
    const std::string report = "<script>window.addEventListener('load', function () { new Image().src = "
                               "'http://127.0.0.1:" + std::to_string(beaconPort) + "/loaded'; });</script>";
    page.insert(page.rfind("</body>"), report);
    return page;
}

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

constexpr unsigned Side = 16;                       // pixels of the icon and the glyphs
constexpr unsigned PixelBytes = Side * Side * 4;    // 32 bits per pixel
constexpr unsigned InfoHeaderSize = 40;

// The bitmap header of a 16 x 16 picture, 32 bits per pixel, of height rows.
void PutInfoHeader(std::string& out, unsigned height, unsigned imageSize) {
    Put32(out, InfoHeaderSize), Put32(out, Side), Put32(out, height), Put16(out, 1), Put16(out, 32);
    Put32(out, 0), Put32(out, imageSize);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
}

std::string Pixels() {
    std::string pixels;
    for (unsigned i = 0; i < Side * Side; ++i) pixels += std::string("\xf0\x80\x10\xff", 4);  // BGRA
    return pixels;
}

// An .ico file of one 16 x 16 picture: the builder always gives an ebook an icon.
std::string SmallIcon() {
    constexpr unsigned Mask = Side * 4;  // one bit per pixel, rows padded to 32 bits
    std::string icon;
    Put16(icon, 0), Put16(icon, 1), Put16(icon, 1);  // an icon file of one picture
    icon += static_cast<char>(Side), icon += static_cast<char>(Side), icon += '\0', icon += '\0';
    Put16(icon, 1), Put16(icon, 32), Put32(icon, InfoHeaderSize + PixelBytes + Mask), Put32(icon, 22);
    PutInfoHeader(icon, Side * 2, PixelBytes + Mask);
    return icon + Pixels() + std::string(Mask, '\0');
}

// A .bmp file of 16 x 16 pixels: a toolbar button's glyph.
std::string SmallBitmap() {
    constexpr unsigned Offset = 14 + InfoHeaderSize;
    std::string bitmap = "BM";
    Put32(bitmap, Offset + PixelBytes), Put32(bitmap, 0), Put32(bitmap, Offset);
    PutInfoHeader(bitmap, Side, PixelBytes);
    return bitmap + Pixels();
}

// Writes an ebook as the builder does, of the pages under root ("\" between folders), with an
// icon and every toolbar button; with Home shown the window opens the start page.
void WriteEbook(const std::string& path, const std::filesystem::path& root, std::vector<std::string> pages,
                const std::string& startPage) {
    FileStream out(path, FileStream::Mode::Create, 0755);
    out.Write(ReadWholeFile(QUILL_BIN_DIR "/foliostub.exe"));
    builder::TResourceCollection_v2 writer(root.string(), 2);
    writer.Settings.WriteString("params", "start", startPage);
    writer.Settings.WriteString("params", "Resolution", "800x600");
    writer.Settings.WriteBytes("icon", "bitmap", SmallIcon());
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        writer.Settings.WriteString("toolbar", ToolbarCaptionKeys[slot], ToolbarCaptionKeys[slot] + 1);
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        writer.Settings.WriteBytes("toolbar", ToolbarGlyphKeys[slot], SmallBitmap());
    writer.FileNames = std::move(pages);
    writer.WriteEbookArchive(out, QUILL_BIN_DIR, {});
}

// One book: its folder of pages, the start page's file there, and the ebook built of it.
struct Book {
    std::filesystem::path startFile;
    std::string ebook;
};

struct StartFixture {
    StartFixture() {
        const bool libraryBuilt = std::filesystem::exists(ViewerLibrary);
        std::mt19937 random(5);
        generated.startFile = folder.Path() / "page" / "index.htm";
        WriteFile(generated.startFile, WithLoadReport(GeneratePage(random, 20000), beacon.Port()));
        if (libraryBuilt) {
            generated.ebook = (folder.Path() / "ebook").string();
            WriteEbook(generated.ebook, folder.Path() / "page", {"index.htm"}, "index.htm");
        }

        if (!std::filesystem::exists(CppReferenceFolder)) return;
        const std::filesystem::path root = folder.Path() / "realbook";
        std::filesystem::copy(CppReferenceFolder, root, std::filesystem::copy_options::recursive);
        real.startFile = root / RealBookStartPage;
        WriteFile(real.startFile, WithLoadReport(ReadWholeFile(real.startFile.string()), beacon.Port()));
        if (libraryBuilt) {
            real.ebook = (folder.Path() / "realbook.exe").string();
            std::string start = RealBookStartPage;
            std::replace(start.begin(), start.end(), '/', '\\');
            WriteEbook(real.ebook, root, ListCorpus({root.string()}).Pages, start);
        }
    }

    TempFolder folder;
    Beacon beacon;
    Book generated;
    Book real;
};

StartFixture& Fixture() {
    static StartFixture fixture;
    return fixture;
}

// Seconds from starting the program to its page's load report, then the program is ended;
// nothing when the program ended first or the report did not come in time.
std::optional<double> TimeToLoaded(const std::vector<std::string>& argv) {
    std::future<void> loaded = Fixture().beacon.Expect();
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // The engine's start-up messages would bury the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) return std::nullopt;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < LoadTimeout) {
        if (loaded.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return seconds;
        }
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return std::nullopt;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const std::optional<double> seconds = TimeToLoaded(argv);
        if (!seconds) {
            state.SkipWithError("the program ended, or its page did not report its load within 60 s");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void StartBook(benchmark::State& state, const Book& book) {
    if (book.startFile.empty()) {
        state.SkipWithError("cppreference-doc-en-html is not installed");
        return;
    }
    if (book.ebook.empty()) {
        state.SkipWithError("the viewer library folioview.dll is not built yet");
        return;
    }
    Measure(state, {book.ebook});
}

void ReferenceBrowser(benchmark::State& state, const Book& book) {
    if (book.startFile.empty()) {
        state.SkipWithError("cppreference-doc-en-html is not installed");
        return;
    }
    Measure(state, {QUILL_REFERENCE_BROWSER, book.startFile.string()});
}

void StartEbook(benchmark::State& state) { StartBook(state, Fixture().generated); }
void ReferenceBrowserLimit(benchmark::State& state) { ReferenceBrowser(state, Fixture().generated); }
void StartRealBook(benchmark::State& state) { StartBook(state, Fixture().real); }
void ReferenceRealBookLimit(benchmark::State& state) { ReferenceBrowser(state, Fixture().real); }

// One start per repetition: with --benchmark_enable_random_interleaving (scripts/bench passes it)
// the programs take turns, so that a change of the machine's load meets them all alike.
constexpr int Starts = 15;
BENCHMARK(StartEbook)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceBrowserLimit)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartRealBook)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceRealBookLimit)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    PrintComparison("ebook start to start page loaded", collector.SecondsPerIteration("StartEbook") * 1e3, "ms",
                    "Qt WebEngine program, page from a file",
                    collector.SecondsPerIteration("ReferenceBrowserLimit") * 1e3, false);
    if (collector.SecondsPerIteration("StartRealBook") > 0)
        PrintComparison("cppreference book start to start page loaded",
                        collector.SecondsPerIteration("StartRealBook") * 1e3, "ms",
                        "Qt WebEngine program, the same page from its files",
                        collector.SecondsPerIteration("ReferenceRealBookLimit") * 1e3, false);
    return 0;
}
