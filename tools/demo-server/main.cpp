// demo-server: the loopback game server of the demo and the network tests.
// Prints one line once it accepts connections, then one per connection
// opened and closed; `--help` describes the options.
#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "DemoServer.h"
#include "MediaRoutes.h"
#include "TranslateRoute.h"

namespace {

// The defaults here are plain text: the 5000 for --push-ms has to match the value main() sets.
constexpr const char* kUsage = R"(usage: demo-server [options]

The loopback game server the demo and the network tests talk to: it answers the
demo's calls and pushes a server message every few seconds.

options:
  --host ADDRESS        address to listen on (default: 127.0.0.1)
  --port N              game-server port, 0 to 65535; 0 picks a free one
                        (default: 0)
  --short-port N        also serve the second transport (short frames) on port
                        N, 0 picks a free one (default: not served)
  --push-ms N           push a server message every N milliseconds, 0 for none
                        (default: 5000)
  --script FILE         answer game-server connections as the JSON script says
  --short-script FILE   the same for the second transport
  --http-port N         also serve the account server's translation route
                        (GET /sdk/translate) and the demo's pictures, archive,
                        large file and upload (under /demo/) over HTTP on port
                        N, 0 picks a free one (default: not served)
  -h, --help            print this text

With --http-port it first prints "http PORT". Once listening it prints
"listening PORT SHORT_PORT" (SHORT_PORT is -1 when the second transport is not
served), then a line for every connection opened and closed. It stops on
SIGINT or SIGTERM. Exit status: 0 when stopped, 1 when it cannot listen or
read a script, 2 for a wrong command line.
)";

// A type of its own lets main() tell a wrong command line, exit status 2, from other failures,
// status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened throws a plain runtime_error, so it ends with status 1 and not as a
// usage error.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// from_chars() takes no leading space or plus sign and reports overflow, and the end test refuses
// leftovers: 80x parses as 80 but stops at the x. For a port, -1 and 65536 parse and then fail the
// range test.
int number(const std::string& option, const std::string& text, int min, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    city::demo::DemoServer::Options options;
    options.pushMillis = 5000;
    // -1 means HTTP was not asked for; 0 cannot serve for that, as it asks for a free port.
    int httpPort = -1;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Moves i past the value, so the loop does not read it as an option. The next argument
            // is taken whatever it looks like, even if it starts with a dash.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError(arg + " needs a value");
                return argv[++i];
            };
            // Help ends the run at once with later arguments unread, but a mistake before it is
            // still reported.
            if (arg == "-h" || arg == "--help") {
                std::cout << kUsage;
                return 0;
            } else if (arg == "--host") {
                options.host = value();
            } else if (arg == "--port") {
                options.port = number(arg, value(), 0, 65535);
            } else if (arg == "--short-port") {
                options.shortPort = number(arg, value(), 0, 65535);
            } else if (arg == "--push-ms") {
                // The upper limit is one day, 86,400,000 ms, which fits an int.
                options.pushMillis = number(arg, value(), 0, 24 * 3600 * 1000);
            } else if (arg == "--http-port") {
                httpPort = number(arg, value(), 0, 65535);
            } else if (arg == "--script") {
                // Scripts are read during parsing, so a bad one ends the program before a port is
                // opened.
                options.script = city::demo::ServerScript::fromJson(readFile(value()));
            } else if (arg == "--short-script") {
                options.shortScript = city::demo::ServerScript::fromJson(readFile(value()));
            } else {
                throw UsageError("unknown option '" + arg + "'");
            }
        }
        // std::endl flushes, so a program reading the output through a pipe gets the line without
        // delay.
        options.onEvent = [](const std::string& event) { std::cout << event << std::endl; };
        // Destruction runs in reverse: the game server, then media, then http, whose destructor
        // stops its thread. The picture and upload handlers hold their own shared pointer, so they
        // can still run after media is gone.
        std::optional<city::demo::TranslateRoute> http;
        std::shared_ptr<city::demo::MediaRoutes> media;
        if (httpPort >= 0) {
            // The callback runs inside the TranslateRoute constructor, before the port is bound,
            // so the reference to media is not used later.
            http.emplace(options.host, httpPort, [&media](httplib::Server& server) {
                media = city::demo::MediaRoutes::add(server);
            });
            std::cout << "http " << http->port() << "  (translation route on http://"
                      << options.host << ":" << http->port()
                      << "/sdk/translate; pictures, archive, large file and upload under /demo/)"
                      << std::endl;
        }
        city::demo::DemoServer server(options);
        server.stopOnSignals();
        // Ports are read back from the server, since a requested 0 becomes a real number. The
        // opening words keep the form promised in the usage text, for programs to parse; the part
        // in brackets is for people.
        std::cout << "listening " << server.port() << " " << server.shortPort()
                  << "  (game server on " << options.host << ":" << server.port()
                  << "; second transport "
                  << (server.shortPort() < 0 ? std::string("not served")
                                             : "on port " + std::to_string(server.shortPort()))
                  << ")" << std::endl;
        server.run();
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception, from which UsageError
        // derives; the other way round, a wrong command line would end with status 1.
        std::cerr << "demo-server: " << e.what() << "\n(demo-server --help lists the options)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
