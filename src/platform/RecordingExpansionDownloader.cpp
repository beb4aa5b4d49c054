/*
 * Notes the target and completes without downloading anything.
 */
#include "platform/RecordingExpansionDownloader.h"

namespace city {

engine::Routine RecordingExpansionDownloader::fetch(std::string target) {
    fetched_.push_back(std::move(target));
    co_return;
}

}  // namespace city
