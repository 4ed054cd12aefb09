// Search: the whole-book search as the reader meets it, through the viewer window's search panel
// on a real book (Debian's cppreference HTML, built into an ebook by the builder's own build
// command), for a rare word and for common ones. Peers in the same run: grep -rli on the book's
// files (one thread), ripgrep's rg -li on them (a thread per processor, as the search uses), and
// inflating every page on 1 and on 8 threads, the limit the search cannot beat. Runs are
// interleaved; medians.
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
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

namespace quill::bench {
namespace {

using viewer::FirstViewerWindow;
using viewer::SearchEbook;
using viewer::TForm1;

constexpr const char* Ripgrep = "/usr/bin/rg";

// A word that few pages hold, and words that most pages hold.
const char* const Words[] = {"emplace_back", "the", "value"};

struct Figures {
    std::map<std::string, std::vector<double>> window;  // by word
    std::map<std::string, std::vector<double>> alone;   // by word: the search without the window
    std::map<std::string, std::vector<double>> grep;    // by word
    std::map<std::string, std::vector<double>> ripgrep; // by word
    std::vector<double> inflateOne;
    std::vector<double> inflateEight;
    std::map<std::string, int> found;  // results of the window's last search, by word
};

// Every page the viewer searches (entries 2 on, binary extensions skipped), inflated on threads.
void InflateAll(const TRes_invoker& archive, unsigned threads) {
    std::atomic<std::int32_t> next{2};
    const std::int32_t count = archive.EntryCount();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::int32_t i = next++; i < count; i = next++) {
                if (IsBinaryExtension(ExtensionOf(EntryName(archive.GetEntry(i))))) continue;
                MemoryStream page;
                archive.ExtractEntry(i, page);
            }
        });
    for (std::thread& worker : workers) worker.join();
}

// Lets events run until done() holds; false when ms passed first.
bool WaitFor(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// One search through the window's panel, as the reader starts it: reset, the text, "Search".
double SearchInWindow(TForm1* window, const char* word, int& found) {
    window->SpeedButton11->click();
    window->LabeledEdit1->setText(QString::fromLatin1(word));
    const double seconds = SecondsOf([&] { window->SpeedButton10->click(); });
    if (window->StPanel1->text() != QStringLiteral("100 percent done"))
        throw std::runtime_error("the search did not end: " + window->StPanel1->text().toStdString());
    found = window->ListBox1->count();
    return seconds;
}

// Runs inside ShowEbook's loop once the first page is shown; closes the window at the end.
void Measure(const TRes_invoker& archive, const RealCorpus& corpus, int repetitions, Figures& figures) {
    if (!WaitFor([] { return FirstViewerWindow && !FirstViewerWindow->WebBrowser1->page()->isLoading() &&
                             !FirstViewerWindow->WebBrowser1->url().isEmpty(); },
                 60000))
        throw std::runtime_error("the ebook's first page did not load: " +
                                 (FirstViewerWindow ? FirstViewerWindow->WebBrowser1->url().toString().toStdString() +
                                                          " " + FirstViewerWindow->StPanel2->text().toStdString()
                                                    : std::string("no window")));
    TForm1* window = FirstViewerWindow;
    window->SpeedButton6->click();  // the panel shown, as the reader opens it
    for (int round = 0; round < repetitions; ++round) {
        for (const char* word : Words) {
            figures.window[word].push_back(SearchInWindow(window, word, figures.found[word]));
            figures.alone[word].push_back(SecondsOf([&] { SearchEbook(archive, word, false, {}); }));
            std::vector<std::string> grep = {"/usr/bin/grep", "-rli", word};
            grep.insert(grep.end(), corpus.Folders.begin(), corpus.Folders.end());
            figures.grep[word].push_back(SecondsOf([&] { RunPeer(grep, {0, 1}); }));
            // Links followed and no ignore files, as the book's list of pages has them.
            std::vector<std::string> ripgrep = {Ripgrep, "-li", "-L", "--no-ignore", "--hidden", "--threads",
                                                std::to_string(std::thread::hardware_concurrency()), word};
            ripgrep.insert(ripgrep.end(), corpus.Folders.begin(), corpus.Folders.end());
            figures.ripgrep[word].push_back(SecondsOf([&] { RunPeer(ripgrep, {0, 1}); }));
        }
        figures.inflateOne.push_back(SecondsOf([&] { InflateAll(archive, 1); }));
        figures.inflateEight.push_back(SecondsOf([&] { InflateAll(archive, 8); }));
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
    QApplication app(argc, argv);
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
            Measure(archive, corpus, repetitions, figures);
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
    const double eight = Median(figures.inflateEight);
    for (const char* word : Words) {
        const double window = Median(figures.window[word]) * 1e3;
        const double grep = Median(figures.grep[word]) * 1e3;
        const double ripgrep = Median(figures.ripgrep[word]) * 1e3;
        const std::string quoted = std::string("\"") + word + "\"";
        std::printf("search %s: %d pages found\n", quoted.c_str(), figures.found[word]);
        PrintComparison("window search " + quoted, window, "ms", "grep -rli " + quoted, grep, false);
        PrintComparison("window search " + quoted, window, "ms", "rg -li " + quoted + ", a thread per processor",
                        ripgrep, false);
        PrintComparison("window search " + quoted, window, "ms", "inflating every page, 8 threads", eight * 1e3, false);
        PrintComparison("search without the window " + quoted, Median(figures.alone[word]) * 1e3, "ms",
                        "inflating every page, 8 threads", eight * 1e3, false);
    }
    PrintComparison("rg -li \"emplace_back\", a thread per processor", Median(figures.ripgrep["emplace_back"]) * 1e3,
                    "ms", "inflating every page, 8 threads", eight * 1e3, false);
    PrintComparison("inflating every page, 1 thread", Median(figures.inflateOne) * 1e3, "ms",
                    "inflating every page, 8 threads", eight * 1e3, false);
    return 0;
}
