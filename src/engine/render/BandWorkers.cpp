#include "engine/render/BandWorkers.h"

#include <algorithm>

namespace engine {
namespace {

// The ticket's fields: run number (24 bits), job count and next job (20 bits each).
constexpr int kJobBits = 20;
constexpr int kMaxJobs = (1 << kJobBits) - 1;
constexpr std::uint64_t kJobMask = (std::uint64_t(1) << kJobBits) - 1;

std::uint64_t ticketOf(std::uint32_t generation, int jobs) {
    return (std::uint64_t(generation) << (2 * kJobBits)) | (std::uint64_t(jobs) << kJobBits);
}
std::uint32_t generationOf(std::uint64_t ticket) {
    return std::uint32_t(ticket >> (2 * kJobBits));
}
int jobsOf(std::uint64_t ticket) {
    return int((ticket >> kJobBits) & kJobMask);
}
int nextOf(std::uint64_t ticket) {
    return int(ticket & kJobMask);
}

void runGuarded(const std::function<void(int)>& job, int index) {
    try {
        job(index);
    } catch (...) {
        // A failed band leaves its pixels as they were; the frame goes on.
    }
}

}  // namespace

BandWorkers::BandWorkers(int threads) {
    for (int i = 1; i < threads; ++i)
        helpers_.emplace_back([this] { helperLoop(); });
}

BandWorkers::~BandWorkers() {
    stopping_.store(true);
    wake_.fetch_add(1);
    wake_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

void BandWorkers::takeJobs(std::uint32_t generation, const std::function<void(int)>& job) {
    std::uint64_t ticket = ticket_.load();
    for (;;) {
        if (generationOf(ticket) != generation || nextOf(ticket) >= jobsOf(ticket)) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1)) continue;
        runGuarded(job, nextOf(ticket));
        if (done_.fetch_add(1) + 1 == jobsOf(ticket)) done_.notify_one();
        ticket = ticket_.load();
    }
}

void BandWorkers::run(int jobs, const std::function<void(int)>& job) {
    if (jobs <= 0) return;
    if (helpers_.empty() || jobs == 1) {
        for (int i = 0; i < jobs; ++i)
            runGuarded(job, i);
        return;
    }
    if (jobs <= kMaxJobs) return runBatch(jobs, job);
    for (int first = 0; first < jobs; first += kMaxJobs) {
        const std::function<void(int)> part = [&](int i) { job(first + i); };
        runBatch(std::min(kMaxJobs, jobs - first), part);
    }
}

void BandWorkers::runBatch(int jobs, const std::function<void(int)>& job) {
    job_.store(&job);
    done_.store(0);
    generation_ = (generation_ + 1) & ((1u << 24) - 1);
    ticket_.store(ticketOf(generation_, jobs));
    wake_.fetch_add(1);
    // Only as many helpers as there are jobs besides the caller's first.
    const int woken = std::min(static_cast<int>(helpers_.size()), jobs - 1);
    if (woken == static_cast<int>(helpers_.size()))
        wake_.notify_all();
    else
        for (int i = 0; i < woken; ++i)
            wake_.notify_one();
    takeJobs(generation_, job);
    // The jobs still running are the helpers' own; a helper that never woke
    // in time claimed none and is not waited for.
    for (int done = done_.load(); done != jobs; done = done_.load())
        done_.wait(done);
}

void BandWorkers::helperLoop() {
    std::uint32_t seen = 0;
    for (;;) {
        wake_.wait(seen);
        seen = wake_.load();
        if (stopping_.load()) return;
        // The job is read after the ticket: should it belong to a later run,
        // the ticket's run number no longer matches and the claim fails.
        const std::uint64_t ticket = ticket_.load();
        const auto* job = job_.load();
        if (job) takeJobs(generationOf(ticket), *job);
    }
}

}  // namespace engine
