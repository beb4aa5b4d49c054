#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "resources/ZipperAsyncOperation.h"

namespace city {

// Unpacks one zip archive into a folder on a worker thread and deletes the
// archive afterwards, whether or not that worked. Scripts poll the state from
// the main thread; errors end in isError and error, never in an exception.
class Zipper {
public:
    Zipper(std::string zipFile, std::string outDir);
    ~Zipper();
    Zipper(const Zipper&) = delete;
    Zipper& operator=(const Zipper&) = delete;

    // Starts the extraction (once; later calls give the same handle).
    std::shared_ptr<ZipperAsyncOperation> UnZipFile();

    float progress() const { return state_->progress.load(std::memory_order_acquire); }
    bool isDone() const { return state_->done.load(std::memory_order_acquire); }
    bool isError() const { return state_->failed.load(std::memory_order_acquire); }
    std::string error() const;

    const std::string& zipFile() const { return _zipFile; }
    const std::string& outDir() const { return _outDir; }

    // The walk itself, on the calling thread.
    void ExecuteUnZip(const std::string& zipFile, const std::string& outDir);

private:
    struct State {
        std::atomic<float> progress{0.0f};
        std::atomic<bool> done{false};
        std::atomic<bool> failed{false};
        mutable std::mutex lock;  // guards error
        std::string error;
    };
    void fail(const std::string& error);

    std::string _zipFile;
    std::string _outDir;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<ZipperAsyncOperation> operation_;
};

}  // namespace city
