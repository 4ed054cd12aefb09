#pragma once
// Shared pieces of the benchmarks: generated pages, archives in memory, and a reporter that
// keeps every run so that a benchmark can print its figure beside its limit. Temporary folders,
// files and zlib streams are the tests' own (support/TestSupport.h).

#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quill::bench {

// An HTML-like page of about size bytes: paragraphs of words, links, headings, tables.
std::string GeneratePage(std::mt19937& random, std::size_t size);

// A resource archive of the files, each deflated at the zlib level of levelIndex.
std::string BuildArchive(const std::vector<std::pair<std::string, std::string>>& files, std::uint8_t levelIndex);

// The tests' temporary folder, file writer and zlib stream (support/TestSupport.h).
using TempFolder = test::TempDir;
using test::Deflate;
using test::WriteFile;

// The console output of Google Benchmark, and every run kept by name.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    // The run of that name, options after it ("/real_time") aside; null when it did not run.
    const Run* Find(const std::string& name) const;
    // Seconds of real time per iteration of the named run; 0 when it did not run.
    double SecondsPerIteration(const std::string& name) const;
    // A user counter of the named run; 0 when there is none.
    double Counter(const std::string& name, const std::string& counter) const;

private:
    std::map<std::string, Run> runs_;
};

// Runs the benchmarks with the collector; false when the command line was not understood.
bool RunAll(int* argc, char** argv, Collector& collector);

// One line of the summary: what was measured, its figure, the limit and how far apart they are.
void PrintComparison(const std::string& what, double figure, const std::string& unit, const std::string& limitName,
                     double limit, bool higherIsBetter);

// main() of a program that prints its own figures: they appear line by line as they are
// measured, and an error ends it with the program's name and the error's text.
int RunPrintingFigures(const char* program, int (*run)(int, char**), int argc, char** argv);

}  // namespace quill::bench
