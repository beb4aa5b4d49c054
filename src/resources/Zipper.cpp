/*
 * Runs one extraction on a worker thread and turns its outcome into state that another thread
 * polls. UnZipFile starts the worker, which runs ExecuteUnZip: it unpacks, deletes the archive,
 * then sets progress and done. The error text travels under the lock, the rest as atomics.
 */
#include "resources/Zipper.h"

#include <filesystem>
#include <future>

#include "resources/ZipExtraction.h"

namespace city {
namespace fs = std::filesystem;

Zipper::Zipper(std::string zipFile, std::string outDir)
    : _zipFile(std::move(zipFile)), _outDir(std::move(outDir)) {}

// Waits for a running extraction: it writes into this object.
Zipper::~Zipper() {
    if (operation_) operation_->wait();
}

std::shared_ptr<ZipperAsyncOperation> Zipper::UnZipFile() {
    if (operation_) return operation_;
    std::shared_future<void> work =
        std::async(std::launch::async, [this] { ExecuteUnZip(_zipFile, _outDir); }).share();
    operation_ = std::make_shared<ZipperAsyncOperation>(std::move(work));
    return operation_;
}

std::string Zipper::error() const {
    std::lock_guard lock(state_->lock);
    return state_->error;
}

void Zipper::fail(const std::string& error) {
    {
        std::lock_guard lock(state_->lock);
        state_->error = error;
    }
    // Set after the text, so a reader that sees the flag finds the text in place.
    state_->failed.store(true, std::memory_order_release);
}

void Zipper::ExecuteUnZip(const std::string& zipFile, const std::string& outDir) {
    try {
        ZipExtraction(zipFile, outDir, state_->progress).run();
    } catch (const std::exception& error) {
        fail(error.what());
    }
    std::error_code removal;
    if (fs::exists(zipFile, removal)) fs::remove(zipFile, removal);
    // This text replaces one left by a failed extraction.
    if (removal) fail("cannot delete " + zipFile + ": " + removal.message());
    state_->progress.store(1.0f, std::memory_order_release);
    // Stored last, so whoever sees it also sees the final progress and error.
    state_->done.store(true, std::memory_order_release);
}

}  // namespace city
