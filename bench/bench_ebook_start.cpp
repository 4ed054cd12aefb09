// Ebook start: wall time from starting a built ebook until its start page is on screen, against
// a minimal Qt WebEngine program showing the same page from a file. Each page paints a bar of a
// colour of its own last; the time runs from the program's start until the X display shows it.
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
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace quill::bench {
namespace {

constexpr auto ShowTimeout = std::chrono::seconds(60);
// How often the screen is looked at; a look itself takes about 0.1 ms.
constexpr auto PollInterval = std::chrono::microseconds(500);
constexpr const char* ViewerLibrary = QUILL_BIN_DIR "/folioview.dll";
constexpr const char* RealBookStartPage = "en/index.html";

// The colour of a bar that the page paints last: fixed at the foot of its view, after everything
// else in its body, so that it is on screen once the page's content is.
constexpr std::uint32_t MarkerRgb = 0xff00ff;

// The page with the bar at the end of its body.
std::string WithPaintMarker(std::string page) {
    const std::string marker =
        "<div style=\"position:fixed;left:0;right:0;bottom:0;height:8px;background:#ff00ff\"></div>";
    page.insert(page.rfind("</body>"), marker);
    return page;
}

// The X display as the reader sees it: one column of the root window through the screen's centre,
// where both programs place their windows.
class ScreenColumn {
public:
    ScreenColumn() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("cannot open the display");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        x_ = static_cast<std::int16_t>(screen->width_in_pixels / 2);
        height_ = screen->height_in_pixels;
    }
    ~ScreenColumn() { xcb_disconnect(connection_); }
    ScreenColumn(const ScreenColumn&) = delete;
    ScreenColumn& operator=(const ScreenColumn&) = delete;

    // The column's pixels, 24-bit colour each; empty when the display could not give them.
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> column;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x_, 0, 1, height_, ~0u), nullptr);
        if (image == nullptr) return column;
        // 24-bit depth comes as 32 bits a pixel, blue first.
        const std::uint8_t* bytes = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        for (int at = 0; at + 3 < length; at += 4)
            column.push_back(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16));
        std::free(image);
        return column;
    }

    static bool Holds(const std::vector<std::uint32_t>& column, std::uint32_t rgb) {
        return std::find(column.begin(), column.end(), rgb) != column.end();
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::int16_t x_ = 0;
    std::uint16_t height_ = 0;
};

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
        WriteFile(generated.startFile, WithPaintMarker(GeneratePage(random, 20000)));
        if (libraryBuilt) {
            generated.ebook = (folder.Path() / "ebook").string();
            WriteEbook(generated.ebook, folder.Path() / "page", {"index.htm"}, "index.htm");
        }

        if (!std::filesystem::exists(CppReferenceFolder)) return;
        const std::filesystem::path root = folder.Path() / "realbook";
        std::filesystem::copy(CppReferenceFolder, root, std::filesystem::copy_options::recursive);
        real.startFile = root / RealBookStartPage;
        WriteFile(real.startFile, WithPaintMarker(ReadWholeFile(real.startFile.string())));
        if (libraryBuilt) {
            real.ebook = (folder.Path() / "realbook.exe").string();
            std::string start = RealBookStartPage;
            std::replace(start.begin(), start.end(), '/', '\\');
            WriteEbook(real.ebook, root, ListCorpus({root.string()}).Pages, start);
        }
    }

    TempFolder folder;
    ScreenColumn screen;
    Book generated;
    Book real;
};

StartFixture& Fixture() {
    static StartFixture fixture;
    return fixture;
}

// Seconds from starting a program until its window and until its page are on screen.
struct StartTimes {
    double Window = 0;
    double Page = 0;
};

// Starts the program and watches the screen until its page shows, then ends the program;
// nothing when the program ended first or the page did not show in time.
std::optional<StartTimes> TimeToPainted(const std::vector<std::string>& argv) {
    ScreenColumn& screen = Fixture().screen;
    const std::vector<std::uint32_t> empty = screen.Pixels();
    if (empty.empty() || ScreenColumn::Holds(empty, MarkerRgb)) return std::nullopt;  // a window of a run before
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const auto since = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t pid = 0;
    // The engine's start-up messages would bury the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) return std::nullopt;
    StartTimes times;
    std::optional<StartTimes> result;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < ShowTimeout) {
        const std::vector<std::uint32_t> column = screen.Pixels();
        if (times.Window == 0 && column != empty) times.Window = since();
        if (ScreenColumn::Holds(column, MarkerRgb)) {
            times.Page = since();
            result = times;
            break;
        }
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        std::this_thread::sleep_for(PollInterval);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The window goes before the next start.
    const auto gone = std::chrono::steady_clock::now();
    while (screen.Pixels() != empty && std::chrono::steady_clock::now() - gone < std::chrono::seconds(5))
        std::this_thread::sleep_for(PollInterval);
    return result;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const std::optional<StartTimes> times = TimeToPainted(argv);
        if (!times) {
            state.SkipWithError("the program ended, or its page was not on screen within 60 s");
            break;
        }
        state.SetIterationTime(times->Page);
        state.counters["window_ms"] = times->Window * 1e3;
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
// the programs take turns, so that a change of the machine's load meets them all alike. A start
// varies by about 10 % from one to the next on a busy machine: 25 of each steady the medians.
constexpr int Starts = 25;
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
    PrintComparison("ebook start to start page on screen", collector.SecondsPerIteration("StartEbook") * 1e3, "ms",
                    "Qt WebEngine program, page from a file",
                    collector.SecondsPerIteration("ReferenceBrowserLimit") * 1e3, false);
    if (collector.SecondsPerIteration("StartRealBook") > 0)
        PrintComparison("cppreference book start to start page on screen",
                        collector.SecondsPerIteration("StartRealBook") * 1e3, "ms",
                        "Qt WebEngine program, the same page from its files",
                        collector.SecondsPerIteration("ReferenceRealBookLimit") * 1e3, false);
    return 0;
}
