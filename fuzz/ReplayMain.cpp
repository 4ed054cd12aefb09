// Runs a fuzz target's LLVMFuzzerTestOneInput once per input, without libFuzzer, so any compiler
// can replay a corpus: every argument is an input file or a folder whose files (sub folders
// included) run in name order. A crash or abort fails the run, and so does a folder without a
// single input, so that a moved corpus is not passed over unseen.

#include "support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& argument) {
    if (!fs::is_directory(argument)) return {argument};
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argument))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    if (inputs.empty()) throw std::runtime_error("no inputs in " + argument.string());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Replay(const fs::path& input) {
    const std::string bytes = quill::test::ReadFile(input);
    // A buffer of exactly the input's size, as libFuzzer passes it, so that a sanitizer sees a
    // read past its end.
    const auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(data.get(), bytes.data(), bytes.size());
    std::printf("Running %s\n", input.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) throw std::runtime_error("usage: " + std::string(argv[0]) + " input-file-or-folder ...");
        std::size_t count = 0;
        for (int i = 1; i < argc; ++i)
            for (const fs::path& input : InputsOf(argv[i])) {
                Replay(input);
                ++count;
            }
        std::printf("Replayed %zu inputs without a finding.\n", count);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
