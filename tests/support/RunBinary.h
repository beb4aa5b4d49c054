#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

// Starts `words[0]` with `words` as its arguments, passed as they are (no
// shell), after the file actions; the pid, or -1 when it could not start.
inline pid_t spawnProgram(std::vector<std::string> words,
                          const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Waits for `pid` to end; its exit code, -1 when it did not exit normally.
inline int waitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
