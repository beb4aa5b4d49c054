#pragma once

#include <future>
#include <memory>

namespace city {

// The completion handle of one extraction: the started work and its state.
class ZipperAsyncOperation {
public:
    explicit ZipperAsyncOperation(std::shared_future<void> aop)
        : _aop(aop), _innerAsyncResult(std::move(aop)) {}

    // True once the worker has finished (it never blocks).
    bool IsCompleted() const;
    // Waits for the worker and raises what escaped it, if anything did.
    void EndInvode() const;
    // Waits for the worker without raising.
    void wait() const;

private:
    std::shared_future<void> _aop;
    std::shared_future<void> _innerAsyncResult;
};

}  // namespace city
