/*
 * Writes a Lua script to a temporary file, runs it with the built client against the demo's event
 * module, and judges the combined output. The Lua side records the calls in order and prints them
 * once at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* kEventScript = CITY_FIXTURES "/../../content/demo/lua/Net/Event.lua";

// The demo's broadcast module run by `cityclient script`: listeners in the
// order added, one listener per function, a failing listener logged without
// stopping the others, and a listener removed during a broadcast.
TEST(DemoEvent, BroadcastsToEachListenerOnceAndSurvivesAFailingOne) {
    const fs::path file = fs::temp_directory_path() /
                          ("cityclient-event-" + std::to_string(std::random_device()()) + ".lua");
    std::ofstream(file) << R"(
        dofile(arg[1])
        local calls = {}
        local function a(x) calls[#calls + 1] = "a" .. x end
        local function failing() error("listener failed") end
        local function once(x)
            calls[#calls + 1] = "once" .. x
            Event.RemoveListener("n", once)
        end
        Event.AddListener("n", a)
        Event.AddListener("n", a)
        Event.AddListener("n", failing)
        Event.AddListener("n", once)
        Event.Brocast("n", 1)
        Event.Brocast("n", 2)
        Event.Brocast("nobody", 3)
        print("calls " .. table.concat(calls, ",")))";
    // The module's path reaches the script as arg[1]; 2>&1 sends logged errors down the same pipe.
    const std::string command =
        std::string(CITYCLIENT_BINARY) + " script " + file.string() + " " + kEventScript + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the child is never cut off while still
    // writing.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    fs::remove(file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The first broadcast gives a1 and once1, the second only a2, because once has removed itself;
    // a second a1 would mean the repeated AddListener had counted.
    EXPECT_NE(output.find("calls a1,once1,a2\n"), std::string::npos) << output;
    size_t failures = 0;
    for (size_t at = output.find("Event.Brocast n: "); at != std::string::npos;
         at = output.find("Event.Brocast n: ", at + 1))
        ++failures;
    // The failing listener stays registered, so both broadcasts to "n" log it.
    EXPECT_EQ(failures, 2u) << output;
    EXPECT_NE(output.find("listener failed"), std::string::npos) << output;
}

}  // namespace
