/*
 * Plays the demo in the built client, mostly against servers run inside the test process, and
 * judges it by its log, the requests the game server recorded and the files left in the data
 * directory. DemoClient spawns the client with a controlled environment and gathers its output.
 * Servers start first, since their ports are known only then; a test then waits for log lines and
 * stops the client before it examines the log and files. The last tests give an address where
 * nobody listens, or none that can be used.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "MediaRoutes.h"
#include "TranslateRoute.h"

// The program has to declare this itself under POSIX; DemoClient copies it for the child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using city::demo::DemoServer;

const char* kDemoPackage = CITY_BUILD_DIR "/content/demo";
const char* kServerVariable = "CITY_GAME_SERVER";
const char* kAccountVariable = "CITY_ACCOUNT_SERVER";
// Only a guard against a hung client; the tests wait for log lines.
constexpr auto kGuard = std::chrono::seconds(30);

// The built client playing the demo package in real time, its standard output
// and error read through one pipe.
class DemoClient {
public:
    // `server` empty: no server variable in the client's environment.
    // `accountServer` empty: no account server variable either.
    DemoClient(const fs::path& data, const std::string& server,
               const std::vector<std::string>& extra = {}, const std::string& accountServer = {}) {
        // Both server variables are dropped from the inherited environment, so a setting in the
        // developer's shell cannot reach a test.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            // rfind with position 0 matches only at the start, and the "=" keeps variables whose
            // names merely begin the same way.
            if (entry.rfind(std::string(kServerVariable) + "=", 0) != 0 &&
                entry.rfind(std::string(kAccountVariable) + "=", 0) != 0)
                env.push_back(entry);
        }
        if (!server.empty()) env.push_back(std::string(kServerVariable) + "=" + server);
        if (!accountServer.empty())
            env.push_back(std::string(kAccountVariable) + "=" + accountServer);
        std::vector<std::string> words = {CITYCLIENT_BINARY, "run",    "--package",
                                          kDemoPackage,      "--data", data.string()};
        words.insert(words.end(), extra.begin(), extra.end());

        int fds[2];
        // On failure pid_ and out_ stay -1, so started() is false and the destructor has nothing
        // to release.
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The arrays point into words and env, which must stay unchanged until posix_spawn
        // returns.
        auto argv = pointers(words);
        auto envp = pointers(env);
        // posix_spawn returns an error number, and pid_ may hold anything after a failure, so it
        // is set back to -1.
        if (posix_spawn(&pid_, CITYCLIENT_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or reading would never reach the end of the
        // output once the client exits.
        close(fds[1]);
        out_ = fds[0];
    }
    // Cleans up when a failed ASSERT leaves a test early. After stop() pid_ is -1, so only the
    // pipe is closed.
    ~DemoClient() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    bool started() const { return pid_ > 0; }
    const std::string& output() const { return output_; }

    // Reads until every text has appeared (true) or the output ends.
    bool waitFor(std::initializer_list<const char*> texts) {
        // One deadline covers all the texts together, not 30 seconds for each.
        const auto until = std::chrono::steady_clock::now() + kGuard;
        // Searches everything read so far, so the texts may come in any order, may have arrived
        // earlier, and may be split between two reads.
        auto seen = [&] {
            for (const char* text : texts)
                if (output_.find(text) == std::string::npos) return false;
            return true;
        };
        while (!seen())
            if (!readSome(until)) return false;
        return true;
    }

    // Asks the client to stop, reads the rest of its output; its exit status.
    int stop() {
        // Call this once, and only when started() is true: kill with -1 would signal every process
        // it may reach. A client that has already exited can still be signalled, because its pid
        // is kept until waitpid.
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + kGuard;
        // Draining the pipe comes before waiting, since a client blocked on a full pipe could not
        // exit.
        while (readSome(until)) {
        }
        int status = 0;
        if (std::chrono::steady_clock::now() >= until) kill(pid_, SIGKILL);  // hung
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // Death by a signal gives -1, so a test expecting 0 needs the client to handle SIGTERM and
        // exit by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Builds the null-terminated pointer array that argv and envp require; it owns nothing.
    static std::vector<char*> pointers(std::vector<std::string>& words) {
        std::vector<char*> out;
        for (auto& word : words)
            out.push_back(word.data());
        out.push_back(nullptr);
        return out;
    }

    // False at the end of the output or past `until`.
    bool readSome(std::chrono::steady_clock::time_point until) {
        pollfd fd{out_, POLLIN, 0};
        while (std::chrono::steady_clock::now() < until) {
            // Waits in slices of 100 ms so that a silent client cannot hold the loop past the
            // deadline. A timeout and an interrupted poll are both retried.
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            // Zero means that no process holds the write end any more.
            if (n <= 0) return false;
            output_.append(buffer, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

class DemoNetwork : public ::testing::Test {
protected:
    // Only picks the name and creates nothing; remove_all accepts a path that does not exist.
    void SetUp() override {
        data = fs::temp_directory_path() /
               ("cityclient-demonet-" + std::to_string(std::random_device()()));
    }
    void TearDown() override { fs::remove_all(data); }

    static std::string address(int port) { return "127.0.0.1:" + std::to_string(port); }

    fs::path data;
};

TEST_F(DemoNetwork, LogsInPingsEchoesAndReceivesPushes) {
    DemoServer::Options options;
    options.pushMillis = 50;
    DemoServer server(options);
    server.start();
    DemoClient client(data, address(server.port()));
    ASSERT_TRUE(client.started());
    const std::string connected = "MinaClientLua: connected to " + address(server.port());
    ASSERT_TRUE(
        client.waitFor({"Session: pong for call 2",
                        "Session: echo for call 3 intact: hello from the city", "Session: push 1"}))
        << client.output();
    EXPECT_EQ(client.stop(), 0) << client.output();

    const std::string& log = client.output();
    const size_t connectedAt = log.find(connected);
    ASSERT_NE(connectedAt, std::string::npos) << log;
    EXPECT_LT(connectedAt, log.find("Session: login sent as call 1")) << log;
    EXPECT_LT(log.find("Session: logged in as demo"), log.find("Session: ping sent as call 2"));
    EXPECT_EQ(log.find("[warning] Session"), std::string::npos) << log;

    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 3u);
    // Call ids count up from 1 in the order login, ping, echo; only the echo is compressed.
    const int expected[][3] = {{1, 1, 0}, {2, 2, 0}, {4, 3, 1}};  // event, call id, zipped
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].eventType, expected[i][0]) << i;
        EXPECT_EQ(requests[i].callId, expected[i][1]) << i;
        EXPECT_EQ(requests[i].compressed, expected[i][2]) << i;
    }
    // The recorded payload is still compressed. Comparing parsed JSON ignores key order and
    // spacing.
    const auto echo = city::demo::gunzip(requests[2].payload);
    EXPECT_EQ(nlohmann::json::parse(echo.begin(), echo.end()),
              nlohmann::json({{"text", "hello from the city"}, {"zip", true}}));
}

// With an account server the echoed line is translated through its route into
// the player's language (which one depends on the machine's language).
TEST_F(DemoNetwork, TheEchoedChatLineIsTranslatedThroughTheAccountServer) {
    DemoServer server(DemoServer::Options{});
    server.start();
    // Port 0 lets the system choose a free port, which port() then reports.
    city::demo::TranslateRoute route("127.0.0.1", 0);
    DemoClient client(data, address(server.port()), {},
                      "http://127.0.0.1:" + std::to_string(route.port()));
    ASSERT_TRUE(client.started());
    const char* marker = "Session: chat line in ";
    // The marker may arrive before the rest of its line; stop() reads to the end, so the line is
    // cut up only afterwards.
    ASSERT_TRUE(client.waitFor({marker})) << client.output();
    EXPECT_EQ(client.stop(), 0) << client.output();

    const std::string& log = client.output();
    const size_t at = log.find(marker) + std::strlen(marker);
    const size_t colon = log.find(": ", at);
    ASSERT_NE(colon, std::string::npos) << log;
    const std::string language = log.substr(at, colon - at);
    // Skips the colon and space: with the colon at 40 and the line break at 50, the text is the 8
    // characters from 42.
    const std::string line = log.substr(colon + 2, log.find('\n', colon) - colon - 2);
    EXPECT_EQ(line, city::demo::TranslateRoute::translate("hello from the city", language)) << log;
    EXPECT_EQ(log.find("[warning] Session"), std::string::npos) << log;
}

// With the account server's /demo/ routes the demo shows a web picture in a UI
// loader, downloads an archive and unpacks it, and downloads the large file
// whole, printing progress as it goes.
TEST_F(DemoNetwork, TheDemoShowsAWebPictureAndUnpacksADownloadedArchive) {
    DemoServer server(DemoServer::Options{});
    server.start();
    // Declared before route, so it is destroyed after it; the callback fills it through a
    // reference.
    std::shared_ptr<city::demo::MediaRoutes> media;
    city::demo::TranslateRoute route("127.0.0.1", 0, [&media](httplib::Server& http) {
        media = city::demo::MediaRoutes::add(http);
    });
    const std::string account = "http://127.0.0.1:" + std::to_string(route.port());
    DemoClient client(data, address(server.port()), {}, account);
    ASSERT_TRUE(client.started());
    const std::string shown =
        "Media: picture shown from " + account + "/demo/pictures/7/head.png?ver=1 (source 3)";
    const std::string large = "Media: download of " + account + "/demo/large.bin result 1";
    // The c_str() pointers stay valid because both strings are named variables that outlive the
    // wait.
    ASSERT_TRUE(client.waitFor({shown.c_str(), "Media: archive unpacked into", large.c_str()}))
        << client.output();
    EXPECT_EQ(client.stop(), 0) << client.output();
    const std::string& log = client.output();
    EXPECT_NE(log.find("Media: downloading "), std::string::npos) << log;
    EXPECT_NE(log.find("Media: unpacking "), std::string::npos) << log;
    EXPECT_EQ(log.find("[warning] Media"), std::string::npos) << log;
    // A missing file reads as an empty string, so the comparisons below fail for it.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(data / "demo/unpacked/text/greeting.txt"), "Welcome to the city.\n");
    EXPECT_FALSE(fs::exists(data / "demo/resources.zip")) << "the archive goes once unpacked";
    EXPECT_TRUE(read(data / "demo/large.bin") == city::demo::MediaRoutes::largeFile());
    EXPECT_TRUE(fs::exists(data / "head/7_head/ver=1.png")) << "the picture's disk copy";
}

// The address is well formed here, so the client does try to connect, unlike in the settings tests
// below.
TEST_F(DemoNetwork, ARefusedConnectionIsLoggedAsNotConnected) {
    int port = 0;
    {
        // A port that was free a moment ago and has no listener now.
        asio::io_context io;
        asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = probe.local_endpoint().port();
    }
    DemoClient client(data, address(port));
    ASSERT_TRUE(client.started());
    EXPECT_TRUE(client.waitFor({"MinaClientLua: not connected to"})) << client.output();
    EXPECT_EQ(client.stop(), 0) << client.output();
    // "not connected" does not contain this text, so the expected refusal cannot trip the check.
    EXPECT_EQ(client.output().find("MinaClientLua: connected"), std::string::npos);
    EXPECT_EQ(client.output().find("Session: login sent"), std::string::npos);
}

struct Setting {
    const char* name;
    const char* value;  // "" leaves the variable unset
    const char* logged;
};

// 70000 lies above 65535, the highest port. The names become part of the test names, so each must
// be unique and made of letters, digits or underscores.
const Setting kSettings[] = {
    {"Unset", "", "MinaClientLua.Init: no game server given (CITY_GAME_SERVER=host:port)"},
    {"NoPort", "localhost", "CITY_GAME_SERVER is not host:port: localhost"},
    {"PortTooLarge", "127.0.0.1:70000", "CITY_GAME_SERVER is not host:port: 127.0.0.1:70000"},
    {"PortZero", "127.0.0.1:0", "CITY_GAME_SERVER is not host:port: 127.0.0.1:0"},
};

// gtest finds this through the argument's namespace and uses it to show the parameter in messages,
// where it would otherwise dump the struct's bytes.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << setting.name;
}

// Adds the parameter to DemoNetwork, so every case gets its own data directory.
class ServerSettings : public DemoNetwork, public ::testing::WithParamInterface<Setting> {};

TEST_P(ServerSettings, WithoutAUsableAddressTheDemoStaysOffline) {
    DemoClient client(data, GetParam().value, {"--frames", "60"});
    ASSERT_TRUE(client.started());
    // The client ends by itself after 60 frames; stop() then collects its remaining output and
    // exit status.
    client.waitFor({"Stopped after 60 frames"});
    EXPECT_EQ(client.stop(), 0) << client.output();
    EXPECT_NE(client.output().find(GetParam().logged), std::string::npos) << client.output();
    // A bad address must be turned down before any attempt to connect, not fail during one.
    EXPECT_EQ(client.output().find("connecting to"), std::string::npos) << client.output();
}

INSTANTIATE_TEST_SUITE_P(Addresses, ServerSettings, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
