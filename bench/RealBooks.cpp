/*
 * Lists real documentation folders as a corpus of pages under one root, builds an ebook from that
 * corpus with the builder's commands, and provides the timing and process helpers the benchmarks
 * use around those builds. ListCorpus fixes the root and the backslash page names, which BuildBook
 * and PagePath rely on.
 */
#include "bench/RealBooks.h"

#include "builder/core/BuildCommands.h"
#include "builder/core/ProjectFile.h"
#include "support/ProcessRunner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace quill::bench {

namespace fs = std::filesystem;

namespace {

fs::path CommonParent(const std::vector<fs::path>& folders) {
    // A single folder is its own root, so its pages are named from inside it.
    if (folders.size() == 1) return folders.front();
    fs::path common = folders.front().parent_path();
    for (const fs::path& folder : folders) {
        while (std::string_view(folder.string()).rfind(common.string() + "/", 0) != 0) common = common.parent_path();
    }
    return common;
}

}  // namespace

RealCorpus ListCorpus(const std::vector<std::string>& folders) {
    std::vector<fs::path> real;
    for (const std::string& folder : folders) {
        std::error_code error;
        // canonical resolves links and fails on a missing path, and the error code catches that
        // without throwing.
        const fs::path path = fs::canonical(folder, error);
        if (error || !fs::is_directory(path))
            throw std::runtime_error(folder + " is missing: scripts/bench installs the Debian package that holds it.");
        real.push_back(path);
    }
    RealCorpus corpus;
    const fs::path root = CommonParent(real);
    corpus.Root = root.string();
    for (const fs::path& folder : real) {
        corpus.Folders.push_back(folder.string());
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;  // follows links to files
            std::string name = entry.path().lexically_relative(root).string();
            // Backslashes between folders, as the builder's page list holds them.
            std::replace(name.begin(), name.end(), '/', '\\');
            corpus.Pages.push_back(std::move(name));
            corpus.Bytes += entry.file_size();
        }
    }
    // The sort runs across all folders, so the start page BuildBook takes is the smallest name
    // overall.
    std::sort(corpus.Pages.begin(), corpus.Pages.end());
    return corpus;
}

std::string PagePath(const RealCorpus& corpus, const std::string& page) {
    std::string path = corpus.Root + "/" + page;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void BuildBook(const RealCorpus& corpus, const std::string& binFolder, const std::string& output,
               const std::string& levelCaption) {
    builder::BuilderState state;
    builder::LoadDefaultProject(binFolder, state);  // File/New: the toolbar's glyphs, the icon
    state.Root = corpus.Root;
    state.Pages = corpus.Pages;
    state.Title = "Benchmark book";
    // front() requires a corpus with at least one page.
    state.StartPage = corpus.Pages.front();
    state.LevelCaption = levelCaption;
    builder::BuildEbook(state, binFolder, output);
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: {1, 3, 4, 10} gives 3.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int Repetitions(int argc, char** argv, int fallback) {
    constexpr std::string_view option = "--benchmark_repetitions=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Values below 1 become 1, and a value that is not a number makes std::stoi throw.
        if (arg.rfind(option, 0) == 0) return std::max(1, std::stoi(std::string(arg.substr(option.size()))));
    }
    return fallback;
}

void RunPeer(const std::vector<std::string>& argv, const std::vector<int>& okCodes) {
    // The peer runs under a five-minute limit passed to test::RunProcess.
    const test::ProcessResult result = test::RunProcess(argv, {}, std::chrono::minutes(5));
    // Any exit code outside okCodes raises, with the program's error output in the message.
    if (std::find(okCodes.begin(), okCodes.end(), result.exitCode) == okCodes.end())
        throw std::runtime_error(argv.front() + " failed: " + result.err);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace quill::bench
