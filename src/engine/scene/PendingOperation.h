#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// An operation that finishes on a later frame: bundle opens, asset loads, web
// requests. Lives on the main thread; producers on other threads hand their
// results to the main thread before calling complete(). Shared by the producer
// and whoever awaits it (routines hold a std::shared_ptr<PendingOperation>).
class PendingOperation {
public:
    using Callback = std::function<void(PendingOperation&)>;

    virtual ~PendingOperation() = default;

    bool done() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }

    // Runs the callback once the operation is done (at once if it already is).
    void onCompleted(Callback callback);

protected:
    void setProgress(float progress) { progress_ = progress; }
    // Marks the operation done and runs the completion callbacks in order.
    void complete();

private:
    bool done_ = false;
    float progress_ = 0.0f;
    std::vector<Callback> callbacks_;
};

using PendingOperationPtr = std::shared_ptr<PendingOperation>;

}  // namespace engine
