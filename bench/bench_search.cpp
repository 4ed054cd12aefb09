// Search: the viewer's whole-ebook search (every page inflated, then CountOccurrences) over a
// generated 100 MB archive, against inflating alone, and the counting against a memchr scan of
// the same inflated bytes.

#include "bench/BenchSupport.h"
#include "package/ArchiveFormat.h"
#include "package/PageText.h"
#include "package/ResInvoker.h"

#include <cstdio>
#include <cstring>

namespace quill::bench {
namespace {

constexpr std::size_t ArchiveSize = 100u << 20;
constexpr int DistinctPages = 1000;
constexpr std::string_view SearchText = "quillbind";
constexpr bool CaseSensitive = false;
constexpr std::size_t HotSetSize = 1u << 20;  // within the L2 cache of current processors

// Distinct pages repeated under new names until the archive holds 100 MB of compressed data;
// every entry has its own copy of the bytes.
struct SearchEbook {
    SearchEbook() {
        std::mt19937 random(11);
        std::vector<std::string> packed;
        for (int i = 0; i < DistinctPages; ++i) {
            pages.push_back(GeneratePage(random, std::uniform_int_distribution<std::size_t>(8000, 80000)(random)));
            packed.push_back(DeflateAlone(pages.back(), ZlibLevelOf(BestLevelIndex)));
        }
        std::vector<std::pair<std::string, std::string>> files = {{"config.ini", "[params]\r\n"},
                                                                  {"folioview.dll", "library"}};
        std::vector<std::string> data;
        std::size_t total = 0;
        for (std::size_t i = 0; total < ArchiveSize; ++i) {
            pageOfEntry.push_back(i % pages.size());
            data.push_back(packed[i % pages.size()]);
            total += data.back().size();
            inflatedBytes += pages[i % pages.size()].size();
        }
        // Entries 0 and 1 deflated here; the pages keep their packed bytes.
        archive = BuildArchive(files, BestLevelIndex);
        const std::size_t count = 2 + data.size();
        std::string head(archive.data(), HeaderSize);
        reinterpret_cast<TResHeader*>(head.data())->Count = static_cast<std::int32_t>(count);
        std::string directory;
        std::string body;
        TRes_invoker leading(archive.data());
        std::vector<std::string> leadingData;
        for (std::int32_t i = 0; i < 2; ++i) {
            TResEntry entry = leading.GetEntry(i);
            leadingData.emplace_back(archive.data() + entry.Offset, static_cast<std::size_t>(entry.Size));
        }
        std::uint64_t offset = EntryPosition(count);
        auto add = [&](const std::string& name, const std::string& bytes) {
            TResEntry record{};
            SetEntryName(record, name);
            record.Offset = static_cast<std::int32_t>(offset);
            record.Size = static_cast<std::int32_t>(bytes.size());
            directory.append(reinterpret_cast<const char*>(&record), sizeof record);
            body += bytes;
            offset += bytes.size();
        };
        add("config.ini", leadingData[0]);
        add("folioview.dll", leadingData[1]);
        for (std::size_t i = 0; i < data.size(); ++i) add("book\\page" + std::to_string(i) + ".htm", data[i]);
        archive = head + directory + body;
        invoker = TRes_invoker::OpenChecked(archive.data(), archive.size());
    }

    std::vector<std::string> pages;
    std::vector<std::size_t> pageOfEntry;  // the distinct page behind entry i + 2
    std::string archive;
    TRes_invoker invoker{nullptr};
    std::int64_t inflatedBytes = 0;
};

SearchEbook& Ebook() {
    static SearchEbook ebook;
    return ebook;
}

// The viewer's loop: entries 2 to n - 1, binary extensions skipped, one inflation each.
template <class PerPage>
void ForEachPage(const TRes_invoker& invoker, PerPage&& perPage) {
    const std::int32_t n = invoker.EntryCount();
    for (std::int32_t i = 2; i < n; ++i) {
        if (IsBinaryExtension(ExtensionOf(EntryName(invoker.GetEntry(i))))) continue;
        MemoryStream page;
        invoker.ExtractEntry(i, page);
        perPage(page);
    }
}

void SearchWholeEbook(benchmark::State& state) {
    SearchEbook& ebook = Ebook();
    for (auto _ : state) {
        int found = 0;
        ForEachPage(ebook.invoker, [&](const MemoryStream& page) {
            if (CountOccurrences(page, SearchText, CaseSensitive) != 0) ++found;
        });
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * ebook.inflatedBytes);
}

void InflateAloneLimit(benchmark::State& state) {
    SearchEbook& ebook = Ebook();
    for (auto _ : state) ForEachPage(ebook.invoker, [](const MemoryStream& page) { benchmark::DoNotOptimize(page.Data()); });
    state.SetBytesProcessed(state.iterations() * ebook.inflatedBytes);
}

// The pages of a working set that stays in cache, as a page does right after it was inflated,
// taken in turn until as many bytes as the archive's pages hold have been scanned.
struct HotPages {
    HotPages() {
        const SearchEbook& ebook = Ebook();
        std::size_t bytes = 0;
        for (const std::string& page : ebook.pages) {
            if (bytes + page.size() > HotSetSize) break;
            pages.push_back(&page);
            bytes += page.size();
        }
        for (std::size_t i = 0; total < ebook.inflatedBytes; ++i) {
            order.push_back(i % pages.size());
            total += static_cast<std::int64_t>(pages[order.back()]->size());
        }
    }
    std::vector<const std::string*> pages;
    std::vector<std::size_t> order;  // the page scanned at each turn
    std::int64_t total = 0;          // bytes of one pass over order
};

const HotPages& Hot() {
    static HotPages hot;
    return hot;
}

// The counting alone, over pages already inflated.
void CountAlone(benchmark::State& state) {
    const HotPages& hot = Hot();
    for (auto _ : state) {
        int found = 0;
        for (std::size_t page : hot.order)
            found += CountOccurrences(std::string_view(*hot.pages[page]), SearchText, CaseSensitive);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * hot.total);
}

// One memchr pass per page for the search text's first byte: the speed of scanning the bytes.
void MemchrScanLimit(benchmark::State& state) {
    const HotPages& hot = Hot();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (std::size_t page : hot.order) {
            const std::string& bytes = *hot.pages[page];
            const char* p = bytes.data();
            const char* end = p + bytes.size();
            while ((p = static_cast<const char*>(std::memchr(p, SearchText[0], static_cast<std::size_t>(end - p))))) {
                ++hits;
                ++p;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * hot.total);
}

BENCHMARK(SearchWholeEbook)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(InflateAloneLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(CountAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(MemchrScanLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace quill::bench

int main(int argc, char** argv) {
    using namespace quill::bench;
    Collector collector;
    if (!RunAll(&argc, argv, collector)) return 1;
    const SearchEbook& ebook = Ebook();
    const double megabytes = static_cast<double>(ebook.inflatedBytes) / 1e6;
    std::printf("%d pages, archive %.1f MB, %.1f MB inflated, search text \"%s\", case ignored\n",
                ebook.invoker.EntryCount() - 2, static_cast<double>(ebook.archive.size()) / 1e6, megabytes,
                std::string(SearchText).c_str());
    auto rate = [&](const char* run, double runMegabytes) {
        const double seconds = collector.SecondsPerIteration(run);
        return seconds > 0 ? runMegabytes / seconds : 0;
    };
    const double hotMegabytes = static_cast<double>(Hot().total) / 1e6;
    PrintComparison("whole-ebook search (inflate + count)", rate("SearchWholeEbook", megabytes), "MB/s", "inflate alone",
                    rate("InflateAloneLimit", megabytes), true);
    PrintComparison("CountOccurrences on pages in cache", rate("CountAlone", hotMegabytes), "MB/s", "memchr scan",
                    rate("MemchrScanLimit", hotMegabytes), true);
    return 0;
}
