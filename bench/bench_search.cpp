// Search: the whole-book search as the reader meets it, on a real book (Debian's cppreference
// HTML, built into an ebook by the builder's own build command), for a rare word and for common
// ones. The figure runs from the reader's input to the window's end state on screen: a Return key
// in "Text to find", sent through the X server (the XTEST extension), until the X server holds the
// search panel and status bar as they stay after the search ("100 percent done" and the result
// list). The limit: every searched page (entries 2 on, binary extensions skipped) inflated by
// libdeflate on 8 threads in a plain loop, into buffers of known size. Peers in the same run:
// grep -rli on the book's files (one thread) and ripgrep's rg -li (a thread per processor); also
// the search without the window. Runs are interleaved; medians.
// The viewer window needs a display: scripts/bench gives it one with xvfb-run.

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "package/Streams.h"
#include "platform/Skin.h"
#include "support/ScriptedSeams.h"
#include "viewer/ShowEbookApi.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/EbookSearch.h"
#include "viewer/ui/ViewerGlobals.h"
#include "viewer/ui/ViewerWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <libdeflate.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace quill::bench {
namespace {

using viewer::FirstViewerWindow;
using viewer::SearchEbook;
using viewer::TForm1;
using Clock = std::chrono::steady_clock;

constexpr const char* Ripgrep = "/usr/bin/rg";

// A word that few pages hold, and words that most pages hold.
const char* const Words[] = {"emplace_back", "the", "value"};

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The application's own X connection: input sent through the X server as a reader's, the
// server's pixels of a window read back.
class XDisplay {
public:
    XDisplay() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr) throw std::runtime_error("the benchmark needs an X display");
        connection_ = x11->connection();
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &XTest);
        if (xtest == nullptr || !xtest->present) throw std::runtime_error("the X server has no XTEST extension");
        returnKey_ = KeyCodeOf(setup, 0xff0d);  // XK_Return
    }

    // Presses and releases Return, as a keyboard does.
    void PressReturn() {
        FakeInput(2, returnKey_);  // KeyPress
        FakeInput(3, returnKey_);  // KeyRelease
        xcb_flush(connection_);
    }

    // Returns once the server has handled every request sent before: what the application put
    // on screen is there.
    void RoundTrip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    // The server's pixels of the rectangle of the window.
    std::string Pixels(xcb_window_t window, const QRect& area) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u),
            nullptr);
        if (image == nullptr) throw std::runtime_error("the X server gave no image of the window");
        std::string pixels(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                           static_cast<std::size_t>(xcb_get_image_data_length(image)));
        std::free(image);
        return pixels;
    }

private:
    // XTEST's FakeInput request.
    struct FakeInputRequest {
        std::uint8_t majorOpcode;
        std::uint8_t minorOpcode;
        std::uint16_t length;
        std::uint8_t type;
        std::uint8_t detail;
        std::uint8_t pad0[2];
        std::uint32_t time;
        xcb_window_t root;
        std::uint8_t pad1[8];
        std::int16_t rootX;
        std::int16_t rootY;
        std::uint8_t pad2[7];
        std::uint8_t deviceId;
    };
    static_assert(sizeof(FakeInputRequest) == 36);

    void FakeInput(std::uint8_t type, std::uint8_t key) {
        static const xcb_protocol_request_t request = {2, &XTest, 2, 1};  // FakeInput, no reply
        FakeInputRequest fake{};
        fake.type = type;
        fake.detail = key;
        fake.root = root_;
        iovec parts[4] = {};
        parts[2].iov_base = &fake;
        parts[2].iov_len = sizeof fake;
        xcb_send_request(connection_, 0, parts + 2, &request);
    }

    std::uint8_t KeyCodeOf(const xcb_setup_t* setup, xcb_keysym_t symbol) {
        const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        if (mapping == nullptr) throw std::runtime_error("no keyboard mapping");
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perKey = mapping->keysyms_per_keycode;
        std::uint8_t found = 0;
        for (int key = 0; key < count && found == 0; ++key)
            for (int column = 0; column < perKey; ++column)
                if (symbols[key * perKey + column] == symbol)
                    found = static_cast<std::uint8_t>(setup->min_keycode + key);
        std::free(mapping);
        if (found == 0) throw std::runtime_error("no key gives Return");
        return found;
    }

    static inline xcb_extension_t XTest = {"XTEST", 0};
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t returnKey_ = 0;
};

// The application, watching one search from outside the window's code: when the Return key
// reaches "Text to find" and when its handling returns, and after that every paint of the
// window: each time the window's pixels reach the X server, when, and the pixels of the panel
// and status bar.
class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Paint {
        Clock::time_point at;
        std::string pixels;
    };
    struct Watch {
        TForm1* window = nullptr;
        Clock::time_point keyIn{};
        Clock::time_point keyHandled{};
        std::vector<Paint> paints;
    };

    void Start(TForm1* window) {
        watch_ = Watch{};
        watch_.window = window;
    }
    const Watch& Watched() const { return watch_; }
    Clock::time_point LastPaint() const { return lastPaint_; }
    XDisplay& Display() {
        if (!display_) display_ = std::make_unique<XDisplay>();
        return *display_;
    }
    // The part of the window the search changes: the search panel and the status bar below it.
    static QRect SearchArea(TForm1* window) {
        const QPoint top = window->GroupBox1->mapTo(window, QPoint(0, 0));
        return QRect(0, top.y(), window->width(), window->height() - top.y());
    }

    bool notify(QObject* receiver, QEvent* event) override {
        TForm1* window = watch_.window;
        const bool returnKey = window != nullptr && receiver == window->LabeledEdit1 &&
                               event->type() == QEvent::KeyPress &&
                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return;
        if (returnKey && watch_.keyIn == Clock::time_point{}) watch_.keyIn = Clock::now();
        const bool paint = FirstViewerWindow != nullptr &&
                           (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose) &&
                           (receiver == FirstViewerWindow || receiver == FirstViewerWindow->windowHandle());
        const bool result = QApplication::notify(receiver, event);
        if (returnKey && watch_.keyHandled == Clock::time_point{}) watch_.keyHandled = Clock::now();
        if (paint) {
            lastPaint_ = Clock::now();
            if (window != nullptr && watch_.keyHandled != Clock::time_point{}) {
                Display().RoundTrip();
                const Clock::time_point shown = Clock::now();
                watch_.paints.push_back({shown, Display().Pixels(window->winId(), SearchArea(window))});
            }
        }
        return result;
    }

private:
    Watch watch_;
    Clock::time_point lastPaint_{};
    std::unique_ptr<XDisplay> display_;
};

struct Figures {
    std::map<std::string, std::vector<double>> window;    // by word: input to the end on screen
    std::map<std::string, std::vector<double>> toKey;     // input to the key reaching the field
    std::map<std::string, std::vector<double>> handler;   // the key's handling, the search in it
    std::map<std::string, std::vector<double>> toScreen;  // the handling's end to the end on screen
    std::map<std::string, std::vector<double>> alone;     // the search without the window
    std::map<std::string, std::vector<double>> grep;
    std::map<std::string, std::vector<double>> ripgrep;
    std::vector<double> limitOne;
    std::vector<double> limitEight;
    std::map<std::string, int> found;  // results of the window's last search, by word
};

// The limit's work: every page the search inflates, with its inflated size.
struct StoredPage {
    std::string_view stored;
    std::size_t size;
};

std::vector<StoredPage> SearchedPages(const TRes_invoker& archive) {
    std::vector<StoredPage> pages;
    for (std::int32_t i = 2; i < archive.EntryCount(); ++i) {
        const TResEntry entry = archive.GetEntry(i);
        if (IsBinaryExtension(ExtensionOf(EntryName(entry)))) continue;
        MemoryStream page;
        archive.ExtractEntry(i, page);
        pages.push_back({archive.StoredStream(entry), static_cast<std::size_t>(page.Size())});
    }
    return pages;
}

// The plain loop: threads take the pages in turn, each inflating into a buffer of its own as
// large as the largest page, already in memory.
class InflateLoop {
public:
    explicit InflateLoop(std::vector<StoredPage> pages) : pages_(std::move(pages)) {
        for (const StoredPage& page : pages_) largest_ = std::max(largest_, page.size);
    }

    void Run(unsigned threads) {
        while (buffers_.size() < threads) buffers_.emplace_back(largest_, '\1');
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
                char* buffer = buffers_[t].data();
                for (std::size_t i = next++; i < pages_.size(); i = next++)
                    if (libdeflate_zlib_decompress(decompressor, pages_[i].stored.data(), pages_[i].stored.size(),
                                                   buffer, pages_[i].size, nullptr) != LIBDEFLATE_SUCCESS)
                        failed = true;
                libdeflate_free_decompressor(decompressor);
            });
        for (std::thread& worker : workers) worker.join();
        if (failed) throw std::runtime_error("libdeflate could not inflate a page");
    }

private:
    std::vector<StoredPage> pages_;
    std::size_t largest_ = 0;
    std::vector<std::string> buffers_;
};

// Lets events run until done() holds; false when ms passed first. The thread sleeps between
// events, as the window's does, and looks again at least every 5 ms.
bool WaitFor(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    QTimer look;
    look.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets events run for quietMs at least, until the window has not painted for that long.
void WaitUntilQuiet(const WatchedApplication& app, int quietMs) {
    const auto quiet = std::chrono::milliseconds(quietMs);
    const Clock::time_point start = Clock::now();
    if (!WaitFor([&] { return Clock::now() - std::max(start, app.LastPaint()) >= quiet; }, 60000))
        throw std::runtime_error("the window did not come to rest");
}

// One search as the reader starts it: "Reset and new Search", the text in "Text to find", then
// the Return key pressed there, through the X server. Adds its timings to the figures.
void SearchInWindow(WatchedApplication& app, TForm1* window, const char* word, Figures& figures) {
    window->SpeedButton11->click();
    window->LabeledEdit1->setText(QString::fromLatin1(word));
    window->LabeledEdit1->setFocus(Qt::OtherFocusReason);
    if (!WaitFor([&] { return window->isActiveWindow() && window->LabeledEdit1->hasFocus(); }, 10000))
        throw std::runtime_error("the search field did not get the keyboard");
    WaitUntilQuiet(app, 100);

    app.Start(window);
    const Clock::time_point input = Clock::now();
    app.Display().PressReturn();
    const auto& watch = app.Watched();
    if (!WaitFor([&] { return watch.keyHandled != Clock::time_point{}; }, 60000))
        throw std::runtime_error("the Return key did not reach the search field");
    if (window->StPanel1->text() != QStringLiteral("100 percent done"))
        throw std::runtime_error("the search did not end: " + window->StPanel1->text().toStdString());
    WaitUntilQuiet(app, 200);

    // The end: the first paint from which the server held the pixels that stayed.
    const std::string end = app.Display().Pixels(window->winId(), WatchedApplication::SearchArea(window));
    std::size_t first = watch.paints.size();
    while (first > 0 && watch.paints[first - 1].pixels == end) --first;
    if (first == watch.paints.size()) throw std::runtime_error("the search's end state was never painted");
    const std::string quoted = word;
    figures.window[quoted].push_back(MillisecondsBetween(input, watch.paints[first].at));
    figures.toKey[quoted].push_back(MillisecondsBetween(input, watch.keyIn));
    figures.handler[quoted].push_back(MillisecondsBetween(watch.keyIn, watch.keyHandled));
    figures.toScreen[quoted].push_back(MillisecondsBetween(watch.keyHandled, watch.paints[first].at));
    figures.found[quoted] = window->ListBox1->count();
    app.Start(nullptr);
}

// Runs inside ShowEbook's loop once the first page is shown; closes the window at the end.
void Measure(WatchedApplication& app, const TRes_invoker& archive, const RealCorpus& corpus, int repetitions,
             Figures& figures) {
    if (!WaitFor([] { return FirstViewerWindow && !FirstViewerWindow->WebBrowser1->page()->isLoading() &&
                             !FirstViewerWindow->WebBrowser1->url().isEmpty(); },
                 60000))
        throw std::runtime_error("the ebook's first page did not load: " +
                                 (FirstViewerWindow ? FirstViewerWindow->WebBrowser1->url().toString().toStdString() +
                                                          " " + FirstViewerWindow->StPanel2->text().toStdString()
                                                    : std::string("no window")));
    TForm1* window = FirstViewerWindow;
    window->activateWindow();
    window->SpeedButton6->click();  // the panel shown, as the reader opens it
    InflateLoop limit(SearchedPages(archive));
    for (int round = 0; round < repetitions; ++round) {
        for (const char* word : Words) {
            SearchInWindow(app, window, word, figures);
            figures.alone[word].push_back(SecondsOf([&] { SearchEbook(archive, word, false, {}); }) * 1e3);
            std::vector<std::string> grep = {"/usr/bin/grep", "-rli", word};
            grep.insert(grep.end(), corpus.Folders.begin(), corpus.Folders.end());
            figures.grep[word].push_back(SecondsOf([&] { RunPeer(grep, {0, 1}); }) * 1e3);
            // Links followed and no ignore files, as the book's list of pages has them.
            std::vector<std::string> ripgrep = {Ripgrep, "-li", "-L", "--no-ignore", "--hidden", "--threads",
                                                std::to_string(std::thread::hardware_concurrency()), word};
            ripgrep.insert(ripgrep.end(), corpus.Folders.begin(), corpus.Folders.end());
            figures.ripgrep[word].push_back(SecondsOf([&] { RunPeer(ripgrep, {0, 1}); }) * 1e3);
            figures.limitEight.push_back(SecondsOf([&] { limit.Run(8); }) * 1e3);
        }
        figures.limitOne.push_back(SecondsOf([&] { limit.Run(1); }) * 1e3);
        std::printf("round %d of %d done\n", round + 1, repetitions);
        std::fflush(stdout);
    }
    window->close();
}

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill;
    using namespace quill::bench;
    const int repetitions = Repetitions(argc, argv, 5);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WatchedApplication app(argc, argv);
    ApplySkin(app);

    const RealCorpus corpus = ListCorpus({CppReferenceFolder});
    TempFolder folder;
    const std::string ebook = (folder.Path() / "cppreference.exe").string();
    BuildBook(corpus, QUILL_BIN_DIR, ebook, "Best compression");
    const std::string file = ReadWholeFile(ebook);
    const std::uint64_t head = std::filesystem::file_size(QUILL_BIN_DIR "/foliostub.exe");
    const TRes_invoker archive = TRes_invoker::OpenChecked(file.data() + head, file.size() - head);
    std::printf("Book: %s, %zu pages, %.1f MB of files, ebook %.1f MB at best compression; load %s\n",
                CppReferenceFolder, corpus.Pages.size(), static_cast<double>(corpus.Bytes) / 1e6,
                static_cast<double>(file.size()) / 1e6, LoadAverage().c_str());

    test::ScriptedMessageBoxes messages;  // an error box would wait for a click
    Figures figures;
    std::string failure;
    QTimer::singleShot(0, [&] {
        try {
            Measure(app, archive, corpus, repetitions, figures);
        } catch (const std::exception& error) {
            failure = error.what();
            if (FirstViewerWindow) FirstViewerWindow->close();
        }
    });
    ShowEbook(file.data() + head, 0);
    if (!messages.shown.isEmpty()) failure += " " + messages.shown.join(QStringLiteral(" | ")).toStdString();
    if (!failure.empty()) {
        std::fprintf(stderr, "bench_search: %s\n", failure.c_str());
        return 1;
    }

    std::printf("\nMedians of %d interleaved rounds; load %s\n", repetitions, LoadAverage().c_str());
    const double limit = Median(figures.limitEight);
    const std::string limitName = "libdeflate, every page, 8 threads";
    for (const char* word : Words) {
        const double window = Median(figures.window[word]);
        const std::string quoted = std::string("\"") + word + "\"";
        std::printf(
            "search %s: %d pages found; Return to the key in the field %.2f ms, the key's handling %.2f ms, "
            "its end to the screen %.2f ms\n",
            quoted.c_str(), figures.found[word], Median(figures.toKey[word]), Median(figures.handler[word]),
            Median(figures.toScreen[word]));
        PrintComparison("window search " + quoted + ", Return to screen", window, "ms", limitName, limit, false);
        PrintComparison("window search " + quoted + ", Return to screen", window, "ms", "grep -rli " + quoted,
                        Median(figures.grep[word]), false);
        PrintComparison("window search " + quoted + ", Return to screen", window, "ms",
                        "rg -li " + quoted + ", a thread per processor", Median(figures.ripgrep[word]), false);
        PrintComparison("search without the window " + quoted, Median(figures.alone[word]), "ms", limitName, limit,
                        false);
    }
    PrintComparison("rg -li \"emplace_back\", a thread per processor", Median(figures.ripgrep["emplace_back"]), "ms",
                    limitName, limit, false);
    PrintComparison("libdeflate, every page, 1 thread", Median(figures.limitOne), "ms", limitName, limit, false);
    return 0;
}
