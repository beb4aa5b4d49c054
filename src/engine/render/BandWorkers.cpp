#include "engine/render/BandWorkers.h"

namespace engine {

BandWorkers::BandWorkers(int threads) {
    for (int i = 1; i < threads; ++i)
        helpers_.emplace_back([this] { helperLoop(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

void BandWorkers::takeJobs() {
    for (int i = next_.fetch_add(1); i < jobs_; i = next_.fetch_add(1)) {
        try {
            (*job_)(i);
        } catch (...) {
            // A failed band leaves its pixels as they were; the frame goes on.
        }
    }
}

void BandWorkers::run(int jobs, const std::function<void(int)>& job) {
    if (jobs <= 0) return;
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        jobs_ = jobs;
        next_ = 0;
        busy_ = static_cast<int>(helpers_.size());
        ++generation_;
    }
    wake_.notify_all();
    takeJobs();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
}

void BandWorkers::helperLoop() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        takeJobs();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        finished_.notify_one();
    }
}

}  // namespace engine
