// Ebook start: wall time from starting a built ebook to its start page loaded, against a minimal
// Qt WebEngine program loading the same page from a file. Each page reports its load event to a
// beacon server of this program; the time runs from the program's start to that report.
// Needs a display (scripts/bench runs it under xvfb-run).

#include "bench/BenchSupport.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ResSetup.h"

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

// The start page: a usual page that reports its load event.
std::string StartPage(int beaconPort) {
    std::mt19937 random(5);
    std::string page = GeneratePage(random, 20000);
    const std::string report = "<script>window.addEventListener('load', function () { new Image().src = "
                               "'http://127.0.0.1:" + std::to_string(beaconPort) + "/loaded'; });</script>";
    page.insert(page.find("</body>"), report);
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

struct StartFixture {
    StartFixture() {
        const std::string page = StartPage(beacon.Port());
        WriteFile(folder.Path() / "page" / "index.htm", page);
        ebookReady = std::filesystem::exists(ViewerLibrary);
        if (!ebookReady) return;
        ebook = (folder.Path() / "ebook").string();
        {
            FileStream out(ebook, FileStream::Mode::Create, 0755);
            out.Write(ReadWholeFile(QUILL_BIN_DIR "/foliostub.exe"));
            builder::TResourceCollection_v2 writer((folder.Path() / "page").string(), 2);
            writer.Settings.WriteString("params", "start", "index.htm");
            writer.Settings.WriteString("params", "Resolution", "800x600");
            writer.Settings.WriteBytes("icon", "bitmap", SmallIcon());
            // Every toolbar button shown; with Home shown the window opens the start page.
            for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
                writer.Settings.WriteString("toolbar", ToolbarCaptionKeys[slot], ToolbarCaptionKeys[slot] + 1);
            for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
                writer.Settings.WriteBytes("toolbar", ToolbarGlyphKeys[slot], SmallBitmap());
            writer.FileNames = {"index.htm"};
            writer.WriteEbookArchive(out, QUILL_BIN_DIR, {});
        }
    }

    TempFolder folder;
    Beacon beacon;
    bool ebookReady = false;
    std::string ebook;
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

void StartEbook(benchmark::State& state) {
    StartFixture& fixture = Fixture();
    if (!fixture.ebookReady) {
        state.SkipWithError("the viewer library folioview.dll is not built yet");
        return;
    }
    Measure(state, {fixture.ebook});
}

void ReferenceBrowserLimit(benchmark::State& state) {
    StartFixture& fixture = Fixture();
    Measure(state, {QUILL_REFERENCE_BROWSER, (fixture.folder.Path() / "page" / "index.htm").string()});
}

BENCHMARK(StartEbook)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceBrowserLimit)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    PrintComparison("ebook start to start page loaded", collector.SecondsPerIteration("StartEbook") * 1e3, "ms",
                    "Qt WebEngine program, page from a file",
                    collector.SecondsPerIteration("ReferenceBrowserLimit") * 1e3, false);
    return 0;
}
