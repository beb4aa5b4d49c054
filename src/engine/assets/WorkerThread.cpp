/*
 * Passes posted jobs through a mutex-guarded queue to one thread, which is woken by one condition
 * variable and reports each finished job through the other.
 */
#include "engine/assets/WorkerThread.h"

namespace engine {

// thread_ is declared last, so the mutex, queue and flags exist before run() starts using them.
WorkerThread::WorkerThread() : thread_([this] { run(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    thread_.join();
}

void WorkerThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerThread::waitIdle() {
    std::unique_lock lock(mutex_);
    // busy_ is needed too, because a running job has already left the queue.
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

std::size_t WorkerThread::unfinished() {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (busy_ ? 1 : 0);
}

void WorkerThread::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        // Runs without the lock, so a job may itself call post().
        job();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace engine
