#pragma once
// The real books the benchmarks measure on: Debian's HTML documentation, which scripts/bench
// installs, listed as pages under one root; and the timing of runs interleaved with their peers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quill::bench {

// Debian's cppreference-doc-en-html and python3-doc.
constexpr const char* CppReferenceFolder = "/usr/share/cppreference/doc/html";
constexpr const char* PythonDocsFolder = "/usr/share/doc/python3-doc/html";

// Pages under one root, as the builder's page list holds them.
struct RealCorpus {
    std::string Root;
    std::vector<std::string> Pages;    // relative to Root, "\" between folders, sorted
    std::vector<std::string> Folders;  // the real folders the pages come from
    std::uint64_t Bytes = 0;
};

// Every regular file under the folders, links to files followed, named relative to the folders'
// deepest common parent (a single folder: to itself). Raises when a folder is missing.
RealCorpus ListCorpus(const std::vector<std::string>& folders);

// The file of a page.
std::string PagePath(const RealCorpus& corpus, const std::string& page);

// Builds an ebook of the corpus with the builder's own build command, from the settings of
// File/New at the level of the level caption, its head and viewer library taken from binFolder.
void BuildBook(const RealCorpus& corpus, const std::string& binFolder, const std::string& output,
               const std::string& levelCaption);

double SecondsOf(const std::function<void()>& work);
double Median(std::vector<double> values);
// --benchmark_repetitions=N as scripts/bench passes it, else fallback; other options are ignored.
int Repetitions(int argc, char** argv, int fallback);
// Runs a program to its end, its output dropped; raises unless it exits with one of okCodes.
void RunPeer(const std::vector<std::string>& argv, const std::vector<int>& okCodes = {0});
// /proc/loadavg's three figures.
std::string LoadAverage();

}  // namespace quill::bench
