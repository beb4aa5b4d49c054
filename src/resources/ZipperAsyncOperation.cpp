/*
 * Polls or waits on one shared result, held as two futures; a handle whose future is empty counts
 * as completed.
 */
#include "resources/ZipperAsyncOperation.h"

#include <chrono>

namespace city {

bool ZipperAsyncOperation::IsCompleted() const {
    return !_innerAsyncResult.valid() ||
           _innerAsyncResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void ZipperAsyncOperation::EndInvode() const {
    if (_aop.valid()) _aop.get();
}

void ZipperAsyncOperation::wait() const {
    if (_aop.valid()) _aop.wait();
}

}  // namespace city
