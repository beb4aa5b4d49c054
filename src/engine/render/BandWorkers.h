#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace engine {

// A few threads that share out numbered jobs (bands of an image) with the
// calling thread; run() returns once every job is done.
class BandWorkers {
public:
    // `threads` counts the caller, so 1 means no helper threads.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }
    void run(int jobs, const std::function<void(int)>& job);

private:
    void helperLoop();
    // Claims and runs jobs of run `generation` until none is left.
    void takeJobs(std::uint32_t generation, const std::function<void(int)>& job);
    // One run of at most kMaxJobs jobs.
    void runBatch(int jobs, const std::function<void(int)>& job);

    std::vector<std::thread> helpers_;
    // The run's number, its job count and its next unclaimed job in one word,
    // so a helper that wakes late can claim nothing of another run.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<const std::function<void(int)>*> job_{nullptr};
    std::atomic<int> done_{0};
    // Bumped for each run and to stop; helpers sleep on it.
    std::atomic<std::uint32_t> wake_{0};
    std::atomic<bool> stopping_{false};
    std::uint32_t generation_ = 0;
};

}  // namespace engine
