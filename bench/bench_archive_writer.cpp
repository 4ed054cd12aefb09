// Archive writing: WriteEbookArchive over a folder of generated pages, against deflating the
// same bytes, one zlib stream per file at the same level, straight through zlib in memory.

#include "bench/BenchSupport.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ArchiveFormat.h"

#include <cstdio>

namespace quill::bench {
namespace {

constexpr int PageCount = 3000;

struct PageFolder {
    PageFolder() {
        // A fixed seed makes the pages the same on every run, so results compare across runs.
        std::mt19937 random(2024);
        for (int i = 0; i < PageCount; ++i) {
            // Every tenth page goes into a "part" folder named by the hundreds of its index, with
            // "\" between folder and file: i = 250 gives "part2\page250.htm", stored on disk as
            // pages/part2/page250.htm. The names keep the "\" form for the writer.
            const std::string name = (i % 10 == 0 ? "part" + std::to_string(i / 100) + "\\" : std::string()) +
                                     "page" + std::to_string(i) + ".htm";
            std::string content = GeneratePage(random, std::uniform_int_distribution<std::size_t>(2000, 24000)(random));
            std::string path = name;
            for (char& c : path) c = c == '\\' ? '/' : c;
            WriteFile(folder.Path() / "pages" / path, content);
            names.push_back(name);
            contents.push_back(std::move(content));
        }
        // One MiB of bytes filled deterministically from the index, written into bin under the
        // viewer library's entry name.
        library.resize(1 << 20);
        for (std::size_t i = 0; i < library.size(); ++i) library[i] = static_cast<char>((i * 2654435761u) >> 13);
        WriteFile(folder.Path() / "bin" / ViewerLibraryEntryName, library);
        settings.WriteString("params", "start", "page0.htm");
        settings.WriteString("params", "title", "Benchmark");
        // The total input, pages plus library plus settings text, is the byte count both
        // benchmarks report, so their MB/s figures cover the same bytes.
        for (const std::string& content : contents) bytes += content.size();
        bytes += library.size() + settings.ToText().size();
    }

    TempFolder folder;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::string library;
    MemIniFile settings;
    std::int64_t bytes = 0;
};

// Built on first call and then shared by both benchmarks and by main.
PageFolder& Pages() {
    static PageFolder pages;
    return pages;
}

void WriteEbookArchive(benchmark::State& state) {
    PageFolder& pages = Pages();
    const auto level = static_cast<std::uint8_t>(state.range(0));
    const std::string output = (pages.folder.Path() / "book.exe").string();
    for (auto _ : state) {
        // A fresh writer and a recreated output file each iteration, so every pass writes the
        // whole archive from scratch.
        TResourceCollection_v2 writer((pages.folder.Path() / "pages").string(), level);
        writer.FileNames = pages.names;
        writer.Settings = pages.settings;
        FileStream out(output, FileStream::Mode::Create);
        writer.WriteEbookArchive(out, (pages.folder.Path() / "bin").string(), {});
    }
    state.SetBytesProcessed(state.iterations() * pages.bytes);
}

void DeflateAloneLimit(benchmark::State& state) {
    PageFolder& pages = Pages();
    // The benchmark argument is a level index, turned into a zlib level by ZlibLevelOf, matching
    // what the writer receives.
    const int zlibLevel = ZlibLevelOf(static_cast<std::uint8_t>(state.range(0)));
    const std::string settingsText = pages.settings.ToText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeflateAlone(settingsText, zlibLevel));
        benchmark::DoNotOptimize(DeflateAlone(pages.library, zlibLevel));
        // Each page is deflated as its own stream, one per file, as the writer stores them.
        for (const std::string& content : pages.contents) benchmark::DoNotOptimize(DeflateAlone(content, zlibLevel));
    }
    state.SetBytesProcessed(state.iterations() * pages.bytes);
}

// Level indexes 2 (zlib's default) and 3 (best).
BENCHMARK(WriteEbookArchive)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(DeflateAloneLimit)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    // RunAll returning false ends the program with status 1 before any figures are printed.
    if (!RunAll(&argc, argv, collector)) return 1;
    const double megabytes = static_cast<double>(Pages().bytes) / 1e6;
    std::printf("%d pages, %.1f MB\n", PageCount, megabytes);
    for (const char* level : {"2", "3"}) {
        const double writer = collector.SecondsPerIteration(std::string("WriteEbookArchive/") + level);
        const double limit = collector.SecondsPerIteration(std::string("DeflateAloneLimit/") + level);
        // A missing or zero time yields 0 MB/s rather than a division by zero.
        PrintComparison(std::string("archive writing, level index ") + level, writer > 0 ? megabytes / writer : 0,
                        "MB/s", "zlib deflate alone", limit > 0 ? megabytes / limit : 0, true);
    }
    return 0;
}
