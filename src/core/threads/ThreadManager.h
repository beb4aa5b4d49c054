#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/startup/Manager.h"
#include "core/threads/NotiData.h"
#include "core/threads/ThreadEvent.h"

namespace city {

// Runs jobs on a worker thread: "UpdateExtract" (reports a finished
// download) and "UpdateDownload" (url, destination file; a relative one lies
// under the persistent data folder), one job a poll; a download runs on while
// later jobs are taken, and reports its own end.
// What the jobs report is handed to the main thread and delivered there at
// the next frame, in order: first to the completion callback, then as a
// framework message of the same name.
class ThreadManager : public Manager {
public:
    using Callback = std::function<void(const NotiData&)>;

    ~ThreadManager() override;

    // Queues a job and makes `func` the completion callback.
    void AddEvent(ThreadEvent ev, Callback func);
    // Destination of the download started last; empty before the first.
    std::string currentDownloadFile() const;
    // Jobs queued and not yet taken by the worker.
    size_t pendingJobs() const;
    // Notifications raised and not yet delivered on the main thread.
    size_t pendingNotifications() const;

    void start() override;
    void update() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    class Worker;

    void stopWorker();
    void notify(NotiData data);
    void onSyncEvent(const NotiData& data);

    mutable std::mutex lock_;  // guards the job queue, the callback and the download names
    std::deque<ThreadEvent> events_;
    Callback func_;
    std::string currDownFile_;
    // Where relative destinations go; read on the main thread when a job is added.
    std::filesystem::path dataDirectory_;

    mutable std::mutex notificationLock_;
    std::deque<NotiData> notifications_;

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace city
