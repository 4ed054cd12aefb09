/*
 * Generates pseudo-random HTML-like pages and in-memory archives of deflated files, and wraps
 * Google Benchmark so that runs can be looked up by name afterwards. GeneratePage draws every
 * choice from the caller's mt19937, so the same seed always yields the same page. Collector stores
 * one Run per name while the console reporter prints them. Find, SecondsPerIteration and Counter
 * read that map once RunAll has run the benchmarks. PrintComparison and RunPrintingFigures shape
 * and guard the summary a benchmark program prints.
 */
#include "bench/BenchSupport.h"

#include "package/ArchiveFormat.h"

#include <cstdio>
#include <exception>

namespace quill::bench {

namespace {

// The vocabulary for generated text. Word picks uniformly among all entries, so adding or removing
// a word changes every page generated from a given seed.
const char* const Words[] = {
    "the",     "ebook",     "page",      "reader",       "chapter",    "section",  "figure",   "table",     "note",
    "index",   "quillbind", "builder",   "viewer",       "archive",    "settings", "search",   "toolbar",   "window",
    "server",  "browser",   "print",     "bookmark",     "about",      "picture",  "style",    "script",    "content",
    "summary", "example",   "reference", "introduction", "conclusion", "appendix", "glossary", "paragraph", "and",
    "of",      "to",        "in",        "is",           "for",        "with",     "on",       "as",        "by",
    "at",      "from",      "that",      "this",         "which",      "are",      "be",       "or",        "an",
    "it",      "not",       "all",       "can",          "one",        "more",     "each",     "when",
};

std::string Word(std::mt19937& random) {
    // The distribution's bounds are inclusive, hence the size minus one.
    return Words[std::uniform_int_distribution<std::size_t>(0, std::size(Words) - 1)(random)];
}

void AppendSentence(std::string& text, std::mt19937& random) {
    const int words = std::uniform_int_distribution<int>(6, 18)(random);
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += ' ';
        text += Word(random);
        // The range 0 to 40 holds 41 values, so about one word in 41 is followed by a number from
        // 1 to 99999.
        if (std::uniform_int_distribution<int>(0, 40)(random) == 0) {
            text += ' ';
            text += std::to_string(std::uniform_int_distribution<int>(1, 99999)(random));
        }
    }
    // Each sentence ends with a period and a space, so sentences can be appended back to back.
    text += ". ";
}

}  // namespace

std::string GeneratePage(std::mt19937& random, std::size_t size) {
    std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>";
    page += Word(random);
    page += "</title><link rel=\"stylesheet\" href=\"style.css\"></head>\r\n<body>\r\n";
    // The size is checked only between blocks, so the page overshoots by up to one block plus the
    // closing tags. A size below the head's length yields just the head and the closing tags.
    while (page.size() < size) {
        // Ten equally likely draws. A heading, a paragraph with a link and a one-row table each
        // come up one time in ten, and a plain paragraph of 2 to 8 sentences comes up the other
        // seven times.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
            page += "<h2 class=\"title\">";
            AppendSentence(page, random);
            page += "</h2>\r\n";
            break;
        case 1:
            page += "<p>See <a href=\"page";
            // The raw engine output modulo 5000 gives link targets page0.htm to page4999.htm.
            page += std::to_string(random() % 5000);
            page += ".htm\">";
            page += Word(random);
            page += "</a> and <b>";
            page += Word(random);
            page += "</b>.</p>\r\n";
            break;
        case 2:
            page += "<table><tr><td>";
            page += Word(random);
            page += "</td><td align=\"right\">";
            page += std::to_string(random() % 100000);
            page += "</td></tr></table>\r\n";
            break;
        default: {
            page += "<p>";
            const int sentences = std::uniform_int_distribution<int>(2, 8)(random);
            for (int i = 0; i < sentences; ++i) AppendSentence(page, random);
            page += "</p>\r\n";
        }
        }
    }
    page += "</body></html>\r\n";
    return page;
}

std::string BuildArchive(const std::vector<std::pair<std::string, std::string>>& files, std::uint8_t levelIndex) {
    std::vector<test::TestEntry> entries;
    entries.reserve(files.size());
    // Each content is deflated on its own at the zlib level that ZlibLevelOf gives for levelIndex.
    // Names pass through unchanged, and the entries go to test::BuildRawArchive in the files'
    // order.
    for (const auto& [name, content] : files) entries.push_back({name, Deflate(content, ZlibLevelOf(levelIndex))});
    return test::BuildRawArchive(entries);
}

void Collector::ReportRuns(const std::vector<Run>& runs) {
    // With repetitions the median stands for the run; without, the one run does.
    for (const Run& run : runs) {
        // Failed runs are never stored, so lookups for them find nothing and the figures come out
        // 0.
        if (run.error_occurred) continue;
        // An iteration run is stored only if its name is not yet present, while a median aggregate
        // always replaces the stored run. With repetitions, the first repetition therefore holds
        // the place until the median overwrites it.
        if (run.run_type == Run::RT_Iteration && !runs_.count(run.run_name.str()))
            runs_.insert_or_assign(run.run_name.str(), run);
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            runs_.insert_or_assign(run.run_name.str(), run);
    }
    // The base class still prints every run, failed ones included.
    ConsoleReporter::ReportRuns(runs);
}

const benchmark::BenchmarkReporter::Run* Collector::Find(const std::string& name) const {
    // Run names carry their options ("/min_time:2.000", "/real_time") behind the arguments.
    for (const auto& [runName, run] : runs_)
        if (runName == name || runName.rfind(name + "/", 0) == 0) return &run;
    return nullptr;
}

double Collector::SecondsPerIteration(const std::string& name) const {
    const Run* run = Find(name);
    // Zero iterations would divide by zero, so that case reports 0, as a missing run does.
    if (run == nullptr || run->iterations == 0) return 0;
    // The accumulated real time is in seconds for the whole run, e.g. 2.0 s over 4000 iterations
    // gives 0.0005 s.
    return run->real_accumulated_time / static_cast<double>(run->iterations);
}

double Collector::Counter(const std::string& name, const std::string& counter) const {
    const Run* run = Find(name);
    if (run == nullptr) return 0;
    auto value = run->counters.find(counter);
    return value == run->counters.end() ? 0 : value->second.value;
}

bool RunAll(int* argc, char** argv, Collector& collector) {
    benchmark::Initialize(argc, argv);
    // Initialize consumes the options it recognises. Anything left over is reported and no
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    std::printf("\n");
    return true;
}

void PrintComparison(const std::string& what, double figure, const std::string& unit, const std::string& limitName,
                     double limit, bool higherIsBetter) {
    // A figure or limit of 0 or less is what the Collector's lookups return for a missing run, and
    // this check also keeps the ratio from dividing by zero.
    if (figure <= 0 || limit <= 0) {
        std::printf("%-40s (not measured)\n", what.c_str());
        return;
    }
    // How many times worse than the limit, whichever direction is better. A throughput of 50
    // against a limit of 100 gives 2.0, and so does a time of 2 s against a limit of 1 s. Above
    // 1.5 the line gets a marker.
    const double slower = higherIsBetter ? limit / figure : figure / limit;
    std::printf("%-40s %12.2f %-6s limit %-40s %12.2f %-6s -> %.2fx the limit%s\n", what.c_str(), figure, unit.c_str(),
                limitName.c_str(), limit, unit.c_str(), slower, slower > 1.5 ? "  (over 1.5x)" : "");
}

int RunPrintingFigures(const char* program, int (*run)(int, char**), int argc, char** argv) {
    // Line buffering makes each figure appear as soon as its line ends, even when stdout is a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
}

}  // namespace quill::bench
