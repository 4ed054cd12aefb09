// Ebook start: wall time from starting a built ebook until the page area of its window shows
// the start page's final picture, against a minimal Qt WebEngine program showing the same page
// from its file, and beside the same program fetching it over loopback HTTP from Python's plain
// server (what loading over HTTP costs the engine, as the ebook's page server does). The page is served as it is; the benchmark looks at the screen every 0.5 ms,
// at the page area only (the ebook's view, not its menu, toolbar or status line; the reference
// program's whole view), until that area has stayed the same long enough to be final, and takes
// the time of the look that first showed the final picture. Two books: one generated page, and
// Debian's cppreference-doc-en-html (4,527 files, its start page with its style sheets and
// scripts) when it is installed (scripts/bench installs it). Needs a display (scripts/bench runs
// it under xvfb-run).

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ResSetup.h"
#include "support/LoopbackSockets.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

extern char** environ;

namespace quill::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ShowTimeout = std::chrono::seconds(60);
// How often the screen is looked at.
constexpr auto PollInterval = std::chrono::microseconds(500);
// How long the page area must stay the same for its picture to count as final: far longer than
// any pause between two pictures of a page on its way to the screen.
constexpr auto FinalAfter = std::chrono::seconds(2);
constexpr const char* ViewerLibrary = QUILL_BIN_DIR "/folioview.dll";
constexpr const char* RealBookStartPage = "en/index.html";

// A rectangle of the screen.
struct Area {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const Area&) const = default;
};

// The pixels of an area, row by row, 24-bit colour in 32 bits each.
struct Picture {
    Area Where;
    std::vector<std::uint32_t> Pixels;

    bool operator==(const Picture&) const = default;
    std::uint32_t At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y - Where.Y) * Where.Width + (x - Where.X)];
    }
    // The part of the picture inside area, which lies within it.
    Picture Part(const Area& area) const {
        Picture part{area, {}};
        part.Pixels.reserve(static_cast<std::size_t>(area.Width) * area.Height);
        for (int y = area.Y; y < area.Y + area.Height; ++y) {
            const auto row =
                Pixels.begin() + static_cast<std::ptrdiff_t>(y - Where.Y) * Where.Width + (area.X - Where.X);
            part.Pixels.insert(part.Pixels.end(), row, row + area.Width);
        }
        return part;
    }
};

// The smallest area holding every pixel of the picture for which keep is true; empty when none.
template <class Keep>
Area BoundsOf(const Picture& picture, Keep keep) {
    int left = picture.Where.X + picture.Where.Width, right = picture.Where.X - 1;
    int top = picture.Where.Y + picture.Where.Height, bottom = picture.Where.Y - 1;
    for (int y = picture.Where.Y; y < picture.Where.Y + picture.Where.Height; ++y)
        for (int x = picture.Where.X; x < picture.Where.X + picture.Where.Width; ++x)
            if (keep(x, y))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (right < left) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The X display as the reader sees it, read through shared memory (a look at an 800 x 600 area
// takes some 0.4 ms, half the time it takes through the socket).
class Screen {
public:
    Screen() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("cannot open the display");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        whole_ = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
        const std::size_t bytes = static_cast<std::size_t>(whole_.Width) * whole_.Height * 4;
        segment_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_ < 0) throw std::runtime_error("cannot make a shared memory segment");
        memory_ = shmat(segment_, nullptr, SHM_RDONLY);
        shmctl(segment_, IPC_RMID, nullptr);  // gone once both sides have let go
        if (memory_ == reinterpret_cast<void*>(-1)) throw std::runtime_error("cannot attach shared memory");
        shared_ = xcb_generate_id(connection_);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, shared_, segment_, 0));
        if (error != nullptr) {
            std::free(error);
            throw std::runtime_error("the display cannot share memory (MIT-SHM)");
        }
    }
    ~Screen() {
        xcb_shm_detach(connection_, shared_);
        xcb_disconnect(connection_);
        shmdt(memory_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const Area& Whole() const { return whole_; }

    // The area's picture; no pixels when the display could not give them.
    Picture Grab(const Area& area) {
        Picture picture{area, {}};
        xcb_shm_get_image_reply_t* image = xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, root_, static_cast<std::int16_t>(area.X), static_cast<std::int16_t>(area.Y),
                              static_cast<std::uint16_t>(area.Width), static_cast<std::uint16_t>(area.Height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, shared_, 0),
            nullptr);
        if (image == nullptr) return picture;
        // 24-bit depth comes as 32 bits a pixel, blue first; the top byte is not colour.
        const std::size_t pixels = static_cast<std::size_t>(area.Width) * area.Height;
        if (image->size == pixels * 4) {
            picture.Pixels.resize(pixels);
            std::memcpy(picture.Pixels.data(), memory_, pixels * 4);
            for (std::uint32_t& pixel : picture.Pixels) pixel &= 0xffffff;
        }
        std::free(image);
        return picture;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    Area whole_;
    int segment_ = -1;
    void* memory_ = nullptr;
    xcb_shm_seg_t shared_ = 0;
};

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

constexpr unsigned Side = 16;                     // pixels of the icon and the glyphs
constexpr unsigned PixelBytes = Side * Side * 4;  // 32 bits per pixel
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

// One book: the start page's file, and the ebook built of it.
struct Book {
    std::filesystem::path startFile;
    std::string ebook;
};

// Where a program shows its window and, inside it, the page.
struct Layout {
    Area Window;
    Area Page;
};

// The colour of the page that finds a program's page area.
constexpr std::uint32_t PageAreaRgb = 0xff00ff;
constexpr const char* PageAreaPage =
    "<!DOCTYPE html><html style=\"background:#ff00ff\"><head><title>area</title></head><body></body></html>";

class StartedProgram {
public:
    explicit StartedProgram(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // The engine's start-up messages would bury the figures.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&pid_, args[0], &quiet, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    }
    ~StartedProgram() {
        if (ended_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Ended() {
        if (!ended_) ended_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
        return ended_;
    }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
};

// Waits until the screen shows nothing but what it showed before a program started.
void WaitUntilGone(Screen& screen, const Picture& before) {
    const auto gone = Clock::now();
    while (screen.Grab(before.Where) != before && Clock::now() - gone < std::chrono::seconds(5))
        std::this_thread::sleep_for(PollInterval);
}

// Starts the program on a page of one colour and finds its window (what differs from the empty
// screen) and its page area (where that colour shows).
Layout FindLayout(Screen& screen, const std::vector<std::string>& argv) {
    const Picture empty = screen.Grab(screen.Whole());
    Layout layout;
    {
        StartedProgram program(argv);
        const auto start = Clock::now();
        Area last;
        auto steadySince = start;
        while (Clock::now() - start < ShowTimeout && !program.Ended()) {
            const Picture now = screen.Grab(screen.Whole());
            const Area page = BoundsOf(now, [&](int x, int y) { return now.At(x, y) == PageAreaRgb; });
            if (page != last) last = page, steadySince = Clock::now();
            if (!page.Empty() && Clock::now() - steadySince > std::chrono::milliseconds(500)) {
                layout.Page = page;
                layout.Window = BoundsOf(now, [&](int x, int y) { return now.At(x, y) != empty.At(x, y); });
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    WaitUntilGone(screen, empty);
    if (layout.Page.Empty()) throw std::runtime_error("the page area of " + argv[0] + " did not show");
    std::fprintf(stderr, "%s: window %dx%d at %d,%d, page area %dx%d at %d,%d\n",
                 std::filesystem::path(argv[0]).filename().c_str(), layout.Window.Width, layout.Window.Height,
                 layout.Window.X, layout.Window.Y, layout.Page.Width, layout.Page.Height, layout.Page.X, layout.Page.Y);
    return layout;
}

// A plain HTTP server on a free loopback port serving a folder's files as they are (Python's, one
// thread per connection, connections kept): the reference program fetching its page from it pays
// what loading a page over loopback HTTP costs the engine, as the ebook does.
class PlainHttpServer {
public:
    explicit PlainHttpServer(const std::filesystem::path& root)
        : port_(test::FreeLoopbackPort()),
          program_({"/usr/bin/python3", "-c", Script, std::to_string(port_), root.string()}) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int connection;
        while ((connection = test::ConnectLoopback(port_)) < 0) {
            if (program_.Ended() || Clock::now() > deadline)
                throw std::runtime_error("python3's HTTP server did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(connection);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }

private:
    static constexpr const char* Script =
        "import functools, http.server, sys\n"
        "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
        "    protocol_version = 'HTTP/1.1'\n"
        "    def log_message(self, *args): pass\n"
        "handler = functools.partial(Quiet, directory=sys.argv[2])\n"
        "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler).serve_forever()\n";

    int port_;
    StartedProgram program_;
};

struct StartFixture {
    StartFixture() {
        const bool libraryBuilt = std::filesystem::exists(ViewerLibrary);
        std::mt19937 random(5);
        generated.startFile = folder.Path() / "page" / "index.htm";
        WriteFile(generated.startFile, GeneratePage(random, 20000));
        const std::filesystem::path areaPage = folder.Path() / "area" / "index.htm";
        WriteFile(areaPage, PageAreaPage);
        reference = FindLayout(screen, {QUILL_REFERENCE_BROWSER, areaPage.string()});
        generatedServer.emplace(generated.startFile.parent_path());
        if (libraryBuilt) {
            generated.ebook = (folder.Path() / "ebook").string();
            WriteEbook(generated.ebook, folder.Path() / "page", {"index.htm"}, "index.htm");
            // Every ebook here has the same window: the same settings, another page.
            const std::string areaBook = (folder.Path() / "area.exe").string();
            WriteEbook(areaBook, folder.Path() / "area", {"index.htm"}, "index.htm");
            ebook = FindLayout(screen, {areaBook});
        }

        if (!std::filesystem::exists(CppReferenceFolder)) return;
        real.startFile = std::filesystem::path(CppReferenceFolder) / RealBookStartPage;
        realServer.emplace(CppReferenceFolder);
        if (libraryBuilt) {
            real.ebook = (folder.Path() / "realbook.exe").string();
            std::string start = RealBookStartPage;
            std::replace(start.begin(), start.end(), '/', '\\');
            const RealCorpus corpus = ListCorpus({CppReferenceFolder});
            WriteEbook(real.ebook, corpus.Root, corpus.Pages, start);
        }
    }

    TempFolder folder;
    Screen screen;
    Layout reference;
    Layout ebook;
    Book generated;
    Book real;
    std::optional<PlainHttpServer> generatedServer;
    std::optional<PlainHttpServer> realServer;
};

StartFixture& Fixture() {
    static StartFixture fixture;
    return fixture;
}

// Seconds from starting a program until its window first shows, and until its page area first
// shows the picture it then keeps; the mean and the longest time between two looks at the screen.
struct StartTimes {
    double Window = 0;
    double Page = 0;
    double MeanGap = 0;
    double LongestGap = 0;
    Picture Final;
};

// Starts the program and watches its window until the page area has kept one picture for
// FinalAfter, then ends the program; nothing when the program ended first or its page did not
// settle in time.
std::optional<StartTimes> TimeToFinalPicture(const std::vector<std::string>& argv, const Layout& layout) {
    Screen& screen = Fixture().screen;
    const Picture empty = screen.Grab(layout.Window);
    if (empty.Pixels.empty()) return std::nullopt;
    const Picture emptyPage = empty.Part(layout.Page);
    std::optional<StartTimes> result;
    {
        StartedProgram program(argv);
        const auto start = Clock::now();
        const auto since = [start](Clock::time_point at) { return std::chrono::duration<double>(at - start).count(); };
        StartTimes times;
        Picture page = emptyPage;
        auto changed = start;
        auto previousLook = start;
        int looks = 0;
        for (auto next = start; Clock::now() - start < ShowTimeout && !program.Ended(); next += PollInterval) {
            std::this_thread::sleep_until(next);
            const auto look = Clock::now();
            const Picture window = screen.Grab(layout.Window);
            if (window.Pixels.empty()) break;
            times.LongestGap = std::max(times.LongestGap, since(look) - since(previousLook));
            previousLook = look;
            if (times.Window == 0 && window != empty) times.Window = since(look);
            Picture now = window.Part(layout.Page);
            if (now != page) page = std::move(now), changed = look;
            ++looks;
            if (times.Window != 0 && page != emptyPage && look - changed >= FinalAfter) {
                times.Page = since(changed);
                times.MeanGap = since(look) / looks;
                times.Final = std::move(page);
                result = std::move(times);
                break;
            }
            next = std::max(next, look - PollInterval);  // a slow look does not bring a burst after it
        }
    }
    WaitUntilGone(screen, empty);
    return result;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv, const Layout& layout) {
    // Every start of a program must end on the same picture, or one stopped short of the page.
    static std::map<std::string, Picture> finals;
    for (auto _ : state) {
        std::optional<StartTimes> times = TimeToFinalPicture(argv, layout);
        if (!times) {
            state.SkipWithError("the program ended, or its page did not settle within 60 s");
            break;
        }
        auto [known, first] = finals.try_emplace(argv.back(), times->Final);
        if (!first && known->second != times->Final) {
            state.SkipWithError("the page's final picture differs from that of an earlier start");
            break;
        }
        state.SetIterationTime(times->Page);
        state.counters["window_ms"] = times->Window * 1e3;
        state.counters["after_window_ms"] = (times->Page - times->Window) * 1e3;
        state.counters["look_ms"] = times->MeanGap * 1e3;
        state.counters["gap_ms"] = times->LongestGap * 1e3;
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
    Measure(state, {book.ebook}, Fixture().ebook);
}

void ReferenceBrowser(benchmark::State& state, const Book& book) {
    if (book.startFile.empty()) {
        state.SkipWithError("cppreference-doc-en-html is not installed");
        return;
    }
    Measure(state, {QUILL_REFERENCE_BROWSER, book.startFile.string()}, Fixture().reference);
}

// The reference program fetching the book's start page from the plain HTTP server.
void ReferenceOverHttp(benchmark::State& state, const Book& book, const std::optional<PlainHttpServer>& server,
                       const std::string& page) {
    if (book.startFile.empty()) {
        state.SkipWithError("cppreference-doc-en-html is not installed");
        return;
    }
    Measure(state, {QUILL_REFERENCE_BROWSER, server->Url(page)}, Fixture().reference);
}

void StartEbook(benchmark::State& state) { StartBook(state, Fixture().generated); }
void ReferenceOverHttpPeer(benchmark::State& state) {
    ReferenceOverHttp(state, Fixture().generated, Fixture().generatedServer, "index.htm");
}
void ReferenceRealBookOverHttpPeer(benchmark::State& state) {
    ReferenceOverHttp(state, Fixture().real, Fixture().realServer, RealBookStartPage);
}
void ReferenceBrowserLimit(benchmark::State& state) { ReferenceBrowser(state, Fixture().generated); }
void StartRealBook(benchmark::State& state) { StartBook(state, Fixture().real); }
void ReferenceRealBookLimit(benchmark::State& state) { ReferenceBrowser(state, Fixture().real); }

// One start per repetition: with --benchmark_enable_random_interleaving (scripts/bench passes it)
// the programs take turns, so that a change of the machine's load meets them all alike. A start
// varies by about 10 % from one to the next on a busy machine: 40 of each steady the medians.
constexpr int Starts = 40;
BENCHMARK(StartEbook)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceBrowserLimit)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartRealBook)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceRealBookLimit)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceOverHttpPeer)->Iterations(1)->Repetitions(Starts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceRealBookOverHttpPeer)
    ->Iterations(1)
    ->Repetitions(Starts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    PrintComparison("ebook start to the page's final picture", collector.SecondsPerIteration("StartEbook") * 1e3, "ms",
                    "Qt WebEngine program, page from a file",
                    collector.SecondsPerIteration("ReferenceBrowserLimit") * 1e3, false);
    PrintComparison("ebook start to the page's final picture", collector.SecondsPerIteration("StartEbook") * 1e3, "ms",
                    "the same program, page over loopback HTTP from a plain server",
                    collector.SecondsPerIteration("ReferenceOverHttpPeer") * 1e3, false);
    if (collector.SecondsPerIteration("StartRealBook") > 0)
        PrintComparison("cppreference book start to the page's final picture",
                        collector.SecondsPerIteration("StartRealBook") * 1e3, "ms",
                        "Qt WebEngine program, the same page from its files",
                        collector.SecondsPerIteration("ReferenceRealBookLimit") * 1e3, false);
    if (collector.SecondsPerIteration("StartRealBook") > 0)
        PrintComparison("cppreference book start to the page's final picture",
                        collector.SecondsPerIteration("StartRealBook") * 1e3, "ms",
                        "the same program, page over loopback HTTP from a plain server",
                        collector.SecondsPerIteration("ReferenceRealBookOverHttpPeer") * 1e3, false);
    return 0;
}
