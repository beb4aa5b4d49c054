// demo-server: the loopback game server of the demo.
//   demo-server [--host H] [--port P] [--short-port Q] [--push-ms N]
//               [--script FILE] [--short-script FILE]
// Prints "listening <port> <short port>" once it accepts connections.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "DemoServer.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    city::demo::DemoServer::Options options;
    options.pushMillis = 5000;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--host")
                options.host = value();
            else if (arg == "--port")
                options.port = std::stoi(value());
            else if (arg == "--short-port")
                options.shortPort = std::stoi(value());
            else if (arg == "--push-ms")
                options.pushMillis = std::stoi(value());
            else if (arg == "--script")
                options.script = city::demo::ServerScript::fromJson(readFile(value()));
            else if (arg == "--short-script")
                options.shortScript = city::demo::ServerScript::fromJson(readFile(value()));
            else
                throw std::runtime_error("unknown option " + arg);
        }
        city::demo::DemoServer server(options);
        server.stopOnSignals();
        std::cout << "listening " << server.port() << " " << server.shortPort() << std::endl;
        server.run();
    } catch (const std::exception& e) {
        std::cerr << "demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
