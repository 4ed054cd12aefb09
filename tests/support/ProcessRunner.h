#pragma once
// Runs a program to its end with its output captured, for tests of whole programs.

#include <chrono>
#include <string>
#include <vector>

namespace quill::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it ended by a signal or was killed
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// argv[0] is the program's path. extraEnv entries ("NAME=value") are added to this process's
// environment, each replacing an inherited one of the same name. A program still running after
// timeout is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace quill::test
