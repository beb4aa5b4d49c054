/*
 * Downloads the expansion file as a coroutine: it makes the target folder, sends a GET request
 * whose handler writes to the target path, and waits for the result. Failures are logged and leave
 * worked_ false.
 */
#include "platform/WebExpansionDownloader.h"

#include <filesystem>

#include "core/util/FileDownloadHandler.h"
#include "engine/scene/Log.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"

namespace city {
namespace {

// Counts a fetch as ended however its routine ends.
struct CountWhenDone {
    int& count;
    ~CountWhenDone() { ++count; }
};

}  // namespace

WebExpansionDownloader::WebExpansionDownloader(ExpansionStorage storage, std::string url)
    : ExpansionDownloader(std::move(storage)), url_(std::move(url)) {}

engine::Routine WebExpansionDownloader::fetch(std::string target) {
    worked_ = false;
    // Its destructor runs at each co_return and at the normal end, after worked_ has its final
    // value, so whoever sees finishedFetches() rise can read lastFetchWorked().
    CountWhenDone done{finished_};
    std::error_code error;
    // Reports through the error code instead of throwing; a folder that already exists is no
    // error.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    if (error) {
        engine::log::error("expansion file: cannot make the folder of {}: {}", target,
                           error.message());
        co_return;
    }
    auto request = engine::WebRequest::get(url_);
    request->setDownloadHandler(std::make_unique<FileDownloadHandler>(target));
    engine::WebSystem::send(request);
    co_await request;
    if (request->result() != engine::WebResult::Success) {
        engine::log::error("expansion file from {} failed: {}", url_, request->error());
        co_return;
    }
    worked_ = true;
    engine::log::info("expansion file written to {}", target);
}

}  // namespace city
