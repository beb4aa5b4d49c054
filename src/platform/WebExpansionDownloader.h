#pragma once

#include "platform/ExpansionDownloader.h"

namespace city {

// The desktop's downloader: fetches the main expansion file from a configured
// address through the web layer. The file appears only once it arrived whole.
class WebExpansionDownloader : public ExpansionDownloader {
public:
    WebExpansionDownloader(ExpansionStorage storage, std::string url);

    engine::Routine fetch(std::string target) override;
    const std::string& url() const { return url_; }
    // The outcome of the last fetch: true when the file was written.
    bool lastFetchWorked() const { return worked_; }
    // How many fetches have ended, well or not.
    int finishedFetches() const { return finished_; }

private:
    std::string url_;
    bool worked_ = false;
    int finished_ = 0;
};

}  // namespace city
