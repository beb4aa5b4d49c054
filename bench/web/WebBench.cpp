// Loopback GET through WebClient (worker thread, per-frame hand-over) against
// the baseline of a plain blocking curl_easy_perform on the same server.
#include "engine/web/DownloadHandlerBuffer.h"
#include "engine/web/WebClient.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>
#include "RatioReporter.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Loopback server that answers /bytes/N with N bytes of 'x'. It listens on a thread of its own, so
// the benchmark thread is free to drive the client.
class Server {
public:
    Server() {
        server_.set_tcp_nodelay(true);
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'),
                            "application/octet-stream");
        });
        // Binding comes before the thread starts, so port_ is known once the constructor returns
        // and url() can use it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Server() {
        // stop() makes listen_after_bind return. Joining without it would wait forever, and
        // destroying a thread that is still joinable would terminate the program.
        server_.stop();
        thread_.join();
    }
    std::string url(int64_t size) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/bytes/" + std::to_string(size);
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Both benchmarks share one server, started by the first call, which they make before their timed
// loops, and stopped at program exit.
Server& server() {
    static Server instance;
    return instance;
}

void WebClientGet(benchmark::State& state) {
    engine::WebClient client;
    const std::string url = server().url(state.range(0));
    for (auto _ : state) {
        auto request = engine::WebRequest::get(url);
        request->setDownloadHandler(std::make_unique<engine::DownloadHandlerBuffer>());
        client.send(request);
        // Pumps in a tight loop instead of once per frame, so the figure contains no wait for a
        // next frame. yield() gives the worker thread a chance to run between pumps.
        while (!request->done()) {
            std::this_thread::yield();
            client.pump();
        }
        if (request->downloadedBytes() != static_cast<uint64_t>(state.range(0)))
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// libcurl's write callback, called repeatedly with parts of the body. Returning anything but size
// * count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    auto& body = *static_cast<std::vector<char>*>(out);
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

void CurlEasyGetBaseline(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // One handle serves all passes, so libcurl can keep the connection open between them.
    CURL* easy = curl_easy_init();
    const std::string url = server().url(state.range(0));
    std::vector<char> body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        // clear() keeps the capacity, so once the vector has grown in the first pass, later ones
        // append without allocating.
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("transfer failed");
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(WebClientGet)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();
BENCHMARK(CurlEasyGetBaseline)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    std::vector<benchsupport::Ratio> ratios;
    // These must equal the Arg values above, 1 << 10, 1 << 20 and 16 << 20, since the size is part
    // of the run name, as in "WebClientGet/1024/real_time".
    for (const char* size : {"1024", "1048576", "16777216"}) {
        const std::string at = std::string("/") + size + "/real_time";
        ratios.push_back({std::string("WebClient / curl, ") + size + " bytes",
                          {"WebClientGet" + at, Figure::Kind::RealTime},
                          {"CurlEasyGetBaseline" + at, Figure::Kind::RealTime}});
    }
    return benchsupport::runWithRatios(argc, argv, std::move(ratios));
}
