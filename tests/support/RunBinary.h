#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test {

struct BinaryRun {
    int exitCode;
    std::string output;  // stdout and stderr together
};

// Runs `commandLine` through the shell with its standard error joined to its
// standard output; the exit code is -1 when the program did not exit normally.
inline BinaryRun runBinary(const std::string& commandLine) {
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace test
