// Building: "Create eBook" in the builder window at "Best compression" over a real corpus
// (Debian's cppreference and Python HTML documentation), as the author meets it: the gauge, the
// clip and the message pump included. Peers in the same run: zlib level 9, one stream per file
// read from disk, on 1 and on 8 threads; zip -9 -r on the same folders. Runs are interleaved;
// medians. The window needs a display: scripts/bench gives it one with xvfb-run.

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "builder/app/BuilderForm.h"
#include "builder/core/BuilderState.h"
#include "builder/core/ProjectFile.h"
#include "package/Streams.h"
#include "platform/AnsiCodec.h"
#include "platform/Skin.h"
#include "support/ScriptedSeams.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <zlib.h>

namespace quill::bench {
namespace {

// Reads and deflates every page at zlib level 9 on threads, each page its own stream.
void DeflateAll(const RealCorpus& corpus, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < corpus.Pages.size(); i = next++)
                benchmark::DoNotOptimize(Deflate(ReadWholeFile(PagePath(corpus, corpus.Pages[i])), 9));
        });
    for (std::thread& worker : workers) worker.join();
}

// "Create eBook" clicked, the save dialog answering output and the overwrite question Yes.
double BuildInWindow(builder::TBuilderForm& form, test::ScriptedFileDialogs& dialogs,
                     test::ScriptedMessageBoxes& messages, const std::string& output) {
    dialogs.answers.push_back(FromAnsi(output));
    const double seconds = SecondsOf([&] { form.Compilation.tefxButton17->click(); });
    if (!messages.Errors().isEmpty() || form.Frame.TeLabel2->text() != QStringLiteral("Ready."))
        throw std::runtime_error("the build failed: " + messages.shown.join(QStringLiteral(" | ")).toStdString());
    messages.Clear();
    return seconds;
}

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill;
    using namespace quill::bench;
    const int repetitions = Repetitions(argc, argv, 5);
    // --build-only: no peers, for profiling the build.
    const bool buildOnly = argc > 1 && std::string(argv[argc - 1]) == "--build-only";
    QApplication app(argc, argv);
    ApplySkin(app);

    const RealCorpus corpus = ListCorpus({CppReferenceFolder, PythonDocsFolder});
    TempFolder folder;
    const std::string output = (folder.Path() / "corpus.exe").string();
    const std::string zipFile = (folder.Path() / "corpus.zip").string();
    std::printf("Corpus: %s and %s, %zu files, %.1f MB; load %s\n", CppReferenceFolder, PythonDocsFolder,
                corpus.Pages.size(), static_cast<double>(corpus.Bytes) / 1e6, LoadAverage().c_str());

    test::ScriptedFileDialogs dialogs;
    test::ScriptedMessageBoxes messages;
    builder::TBuilderForm form;
    form.BuilderFolder = QUILL_BIN_DIR;
    builder::BuilderState state = form.ReadWindowState();
    builder::LoadDefaultProject(QUILL_BIN_DIR, state);  // File/New
    state.Root = corpus.Root;
    state.Pages = corpus.Pages;
    state.StartPage = corpus.Pages.front();
    state.LevelCaption = "Best compression";
    form.ApplyWindowState(state);
    form.show();

    std::vector<double> window, alone, zlibOne, zlibEight, zip;
    try {
        for (int round = 0; round < repetitions; ++round) {
            window.push_back(BuildInWindow(form, dialogs, messages, output));
            alone.push_back(SecondsOf([&] { BuildBook(corpus, QUILL_BIN_DIR, output, "Best compression"); }));
            if (buildOnly) continue;
            zlibOne.push_back(SecondsOf([&] { DeflateAll(corpus, 1); }));
            zlibEight.push_back(SecondsOf([&] { DeflateAll(corpus, 8); }));
            std::filesystem::remove(zipFile);
            std::vector<std::string> command = {"/usr/bin/zip", "-9", "-r", "-q", zipFile};
            command.insert(command.end(), corpus.Folders.begin(), corpus.Folders.end());
            zip.push_back(SecondsOf([&] { RunPeer(command); }));
            std::printf("round %d of %d done\n", round + 1, repetitions);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_build: %s\n", error.what());
        return 1;
    }
    std::printf("ebook %.1f MB\n", static_cast<double>(std::filesystem::file_size(output)) / 1e6);

    std::printf("\nMedians of %d interleaved rounds; load %s\n", repetitions, LoadAverage().c_str());
    const double eight = Median(zlibEight) * 1e3;
    PrintComparison("build in the window, best compression", Median(window) * 1e3, "ms", "zlib -9, 8 threads", eight,
                    false);
    PrintComparison("build without the window", Median(alone) * 1e3, "ms", "zlib -9, 8 threads", eight, false);
    PrintComparison("zlib -9, 1 thread", Median(zlibOne) * 1e3, "ms", "zlib -9, 8 threads", eight, false);
    PrintComparison("zip -9 -r", Median(zip) * 1e3, "ms", "zlib -9, 8 threads", eight, false);
    return 0;
}
