#pragma once

#include <vector>

#include "platform/ExpansionDownloader.h"

namespace city {

// The emulated Android shell's store downloader: it opens no screen and
// keeps the targets it was asked to fetch.
class RecordingExpansionDownloader : public ExpansionDownloader {
public:
    using ExpansionDownloader::ExpansionDownloader;

    engine::Routine fetch(std::string target) override;
    const std::vector<std::string>& fetched() const { return fetched_; }

private:
    std::vector<std::string> fetched_;
};

}  // namespace city
