// Any bytes as the answer of a server to a resumable download's ranged GET
// (after a HEAD that announced a length): the download ends with a result the
// scripts see, and the file is only reported complete at exactly the
// announced length, never longer.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FuzzInput.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"
#include "resources/WebRequestDownLoad.h"
#include "support/RawHttpServer.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);

// The answers of the current input: the HEAD's length and the GET's raw reply.
struct Answers {
    std::mutex lock;
    std::size_t total = 0;
    std::string reply;
};
Answers answers;

::test::RawHttpServer& server() {
    static ::test::RawHttpServer peer([](::test::RawConnection& connection) {
        const std::string request = connection.readRequest();
        if (request.empty()) return;
        std::string reply;
        {
            std::lock_guard lock(answers.lock);
            reply = request.rfind("HEAD ", 0) == 0
                        ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answers.total) +
                              "\r\nConnection: close\r\n\r\n"
                        : answers.reply;
        }
        connection.send(reply);
    });
    return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::size_t total = input.below(1 << 16) + 1;
    const std::size_t onDisk = input.below(total + 8);
    const std::vector<std::uint8_t> reply = input.rest();
    {
        std::lock_guard lock(answers.lock);
        answers.total = total;
        answers.reply.assign(reply.begin(), reply.end());
    }
    const fs::path file =
        fs::temp_directory_path() / ("city-fuzz-download-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(onDisk, 'd');

    std::vector<int> results;
    {
        engine::Runtime runtime;
        engine::WebSystem web(runtime);
        auto& download = engine::SceneObject::create("dl").addComponent<city::WebRequestDownLoad>();
        download.DownLoad(server().url("/f"), file.string(),
                          [&results](int code) { results.push_back(code); });
        for (int i = 0; i < 5000 && !download.isDone; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            runtime.step(1.0 / 60.0);
        }
        fuzz::check(download.isDone, "a download that did not end");
    }
    fuzz::check(!results.empty() && (results.back() == 1 || results.back() == 3),
                "a download without its final result");
    std::error_code error;
    const auto length = fs::file_size(file, error);
    if (results.back() == 1)
        fuzz::check(!error && length == total, "complete at another length than announced");
    fuzz::check(error || length <= std::max(total, onDisk), "a file longer than announced");
    fs::remove(file, error);
    return 0;
}
