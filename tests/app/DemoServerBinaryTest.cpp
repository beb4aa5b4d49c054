/*
 * Runs the built demo server as a separate process and judges it by exit status and printed text.
 * Two tests run it to completion, with bad options and with --help. The last leaves it running in
 * the background with its output going to a temporary file, which the test polls: first for the
 * port, then for the lines about a connection it opens and drops itself.
 */
#include <gtest/gtest.h>

#include <asio.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

struct OptionError {
    const char* arguments;
    // A fragment searched for in the output, so an entry may hold just the part of the message
    // that matters.
    const char* message;
};

// Each wrong command line is refused with status 2 before anything listens.
TEST(DemoServerBinary, RefusesWrongOptionsWithStatusTwo) {
    // The values cover text that is no number, numbers out of range (99999 is above 65535), digits
    // with a tail (80x must not pass as 80) and a missing value.
    const OptionError errors[] = {
        {"--port abc", "demo-server: --port expects a whole number from 0 to 65535, not 'abc'"},
        {"--port 99999", "demo-server: --port expects a whole number from 0 to 65535, not '99999'"},
        {"--port 80x", "not '80x'"},
        {"--push-ms -1", "--push-ms expects a whole number from 0 to"},
        {"--short-port", "demo-server: --short-port needs a value"},
        {"--http-port 70000", "demo-server: --http-port expects a whole number from 0 to 65535"},
        {"--http-port", "demo-server: --http-port needs a value"},
        {"--fast", "demo-server: unknown option '--fast'\n(demo-server --help lists the options)"},
    };
    for (const OptionError& e : errors) {
        const test::BinaryRun run =
            test::runBinary(std::string(DEMO_SERVER_BINARY) + " " + e.arguments);
        EXPECT_EQ(run.exitCode, 2) << e.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(e.message), std::string::npos)
            << e.arguments << ": " << run.output;
        EXPECT_EQ(run.output.find("listening"), std::string::npos) << run.output;
    }
}

TEST(DemoServerBinary, HelpDescribesTheOptionsAndTheOutput) {
    const test::BinaryRun run = test::runBinary(std::string(DEMO_SERVER_BINARY) + " --help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"usage: demo-server", "--port N", "--short-port N", "--push-ms N",
                             "--script FILE", "--http-port N", "/sdk/translate", "http PORT",
                             "listening PORT SHORT_PORT", "Exit status"})
        EXPECT_NE(run.output.find(word), std::string::npos) << word << "\n" << run.output;
    // Wrapped for an 80-column terminal.
    std::istringstream lines(run.output);
    // getline drops the newline, so a line of exactly 80 characters passes.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

// A file that does not exist yet reads as empty text, so polling may begin before the shell has
// created it.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (at most a few seconds, a guard against hangs) until `file` holds `text`.
bool waitForText(const fs::path& file, const std::string& text) {
    // 500 tries with 10 ms between them make about 5 seconds; each try rereads the whole file,
    // since the server is still appending.
    for (int i = 0; i < 500; ++i) {
        if (readWhole(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The server explains its listening line and logs each connection and its end.
TEST(DemoServerBinary, PrintsAListeningLineAndALinePerConnection) {
    const fs::path out = fs::temp_directory_path() /
                         ("demo-server-" + std::to_string(std::random_device()()) + ".txt");
    // Port 0 lets the system pick a free one. Both streams go to the file, so the shell's own
    // output is just the background process id.
    const std::string command = std::string(DEMO_SERVER_BINARY) + " --port 0 --push-ms 0 > '" +
                                out.string() + "' 2>&1 & echo $!";
    const test::BinaryRun started = test::runBinary(command);
    // Stops the server on every way out, including the early return of a failed ASSERT.
    struct Stop {
        int pid;
        ~Stop() { kill(pid, SIGTERM); }
    } server{std::stoi(started.output)};
    ASSERT_TRUE(waitForText(out, "listening ")) << readWhole(out);
    int port = 0;
    // The match starts at the file's first character, so the listening line must come before any
    // other output.
    ASSERT_EQ(std::sscanf(readWhole(out).c_str(), "listening %d", &port), 1);
    EXPECT_NE(readWhole(out).find("(game server on 127.0.0.1:" + std::to_string(port) +
                                  "; second transport not served)"),
              std::string::npos)
        << readWhole(out);
    {
        // Leaving this block destroys the socket, which closes the connection and brings on the
        // closing line awaited next.
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        EXPECT_TRUE(waitForText(out, "connection 1 from 127.0.0.1:")) << readWhole(out);
    }
    EXPECT_TRUE(waitForText(out, " closed")) << readWhole(out);
    const std::string text = readWhole(out);
    fs::remove(out);
    EXPECT_NE(text.find(" opened\n"), std::string::npos) << text;
}

}  // namespace
