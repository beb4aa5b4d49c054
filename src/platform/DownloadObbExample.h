#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "platform/ExpansionDownloader.h"

namespace city {

// Checks at its first frame whether the main expansion file is present and
// starts the store downloader when it is not; offers a restart through the
// shell. On Android the platform's downloader is used (the emulated shell's
// records); on the desktop only when a download address is configured.
class DownloadObbExample : public engine::Component {
public:
    static constexpr const char* kDefaultPackage = "com.pelloro.cityclient";

    // Where the desktop downloader fetches from; empty: no desktop download.
    std::string downloadUrl;
    ExpansionStorage storage;

    DownloadObbExample();

    void start() override;
    unsigned frameHooks() const override { return 0; }

    // Asks the shell to restart after `delay` (its unit), then lets go of its handles.
    void doRestart(int delay);

    // A downloader to use instead of the platform's.
    void setDownloader(std::unique_ptr<ExpansionDownloader> downloader);
    ExpansionDownloader* downloader() const { return downloader_.get(); }
    bool fetchStarted() const { return fetchStarted_; }

private:
    void pickDownloader();

    std::unique_ptr<ExpansionDownloader> downloader_;
    bool fetchStarted_ = false;
};

}  // namespace city
