/*
 * Decides at start whether the main expansion file has to be fetched. The constructor fills in the
 * storage facts, pickDownloader settles who downloads, and start asks that downloader for the
 * directory and the file before launching its fetch as a routine. Changes to storage or
 * downloadUrl, and a call to setDownloader, therefore have to come before start to influence that
 * check.
 */
#include "platform/DownloadObbExample.h"

#include "core/config/AppConst.h"
#include "engine/device/Device.h"
#include "engine/device/Shells.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "platform/RecordingExpansionDownloader.h"
#include "platform/WebExpansionDownloader.h"

namespace city {

DownloadObbExample::DownloadObbExample() {
    storage.packageName = kDefaultPackage;
    storage.versionCode = AppConst::AppVersion;
    // Without a current runtime the storage stays unmounted, so expansionDirectory gives none and
    // start fetches nothing.
    if (engine::Runtime* runtime = engine::Runtime::currentOrNull()) {
        storage.externalStorage = runtime->host().dataDirectory().string();
        storage.mounted = !storage.externalStorage.empty();
    }
}

void DownloadObbExample::setDownloader(std::unique_ptr<ExpansionDownloader> downloader) {
    downloader_ = std::move(downloader);
}

void DownloadObbExample::pickDownloader() {
    if (downloader_) return;
    if (engine::device::Device::isAndroid())
        downloader_ = std::make_unique<RecordingExpansionDownloader>(storage);
    else if (!downloadUrl.empty())
        downloader_ = std::make_unique<WebExpansionDownloader>(storage, downloadUrl);
}

void DownloadObbExample::start() {
    pickDownloader();
    if (!downloader_) return;
    const auto directory = downloader_->expansionDirectory();
    if (!directory || downloader_->mainExpansionFile(*directory)) return;
    fetchStarted_ = true;
    startRoutine(downloader_->fetch(downloader_->mainExpansionPath(*directory)));
}

void DownloadObbExample::doRestart(int delay) {
    engine::device::PlatformShell& shell = engine::device::Shells::current();
    try {
        shell.doRestart(delay);
    } catch (const std::exception& e) {
        engine::log::error("doRestart: {}", e.what());
    }
    // Reached after a failed restart too, since the exception is only logged.
    shell.release();
}

}  // namespace city
