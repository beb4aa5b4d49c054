/*
 * Runs jobs on one worker thread and delivers their results on the thread that calls update().
 * AddEvent queues a job; the worker takes one at a time and, while a download is under way, only
 * polls it. Results pass through notify() into a second queue, which update() hands to the
 * callback and then to the facade. lock_ guards the jobs, the callback and the download paths,
 * notificationLock_ only the notifications.
 */
#include "core/ThreadManager.h"

#include <fmt/format.h>

#include <optional>

#include "core/AppFacade.h"
#include "core/FileDownloadHandler.h"
#include "core/NotiConst.h"
#include "core/Util.h"
#include "engine/scene/Log.h"
#include "engine/web/WebClient.h"

namespace city {

// The worker thread's own state: its web client and the download in
// progress. Lives on the worker thread only.
class ThreadManager::Worker {
public:
    explicit Worker(ThreadManager& owner) : owner_(owner) {}

    bool busy() const { return static_cast<bool>(request_); }

    void run(const ThreadEvent& ev) {
        if (ev.Key == NotiConst::UPDATE_EXTRACT) {
            engine::log::warning("Thread evParams: >>{}", ev.evParams.size());
            owner_.notify(NotiData(NotiConst::UPDATE_DOWNLOAD, {}));
        } else if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
            // The exception ends in the worker loop, which logs it and goes on with the next job.
            if (ev.evParams.size() < 2)
                throw std::invalid_argument("UpdateDownload needs a url and a destination file");
            download(ev.evParams[0], ev.evParams[1]);
        } else {
            engine::log::warning("Thread job of unknown kind: {}", ev.Key);
        }
    }

    void poll() {
        client_.pump();
        if (!request_) return;
        const uint64_t received = request_->downloadedBytes();
        // Reports only when the count has changed, so idle polls send nothing. It comes before the
        // check for the end, so the last progress precedes the completion notice.
        if (received != reported_) report(received);
        if (request_->done()) finish();
    }

private:
    void download(const std::string& url, const std::string& file) {
        std::filesystem::path destination(file);
        {
            std::lock_guard lock(owner_.lock_);
            owner_.currDownFile_ = file;
            // Relative like every other path of the runtime: under the
            // persistent data folder, not the process's working directory.
            if (destination.is_relative()) destination = owner_.dataDirectory_ / destination;
        }
        // The path as given, not as resolved: the completion notice names the file the way the job
        // did.
        file_ = file;
        started_ = std::chrono::steady_clock::now();
        reported_ = 0;
        auto request = engine::WebRequest::get(url);
        request->setKind(engine::WebKind::Download);
        request->setDownloadHandler(std::make_unique<FileDownloadHandler>(destination));
        request_ = client_.send(request);
    }

    std::optional<uint64_t> total() const {
        const std::string length = request_->responseHeader("Content-Length");
        try {
            return length.empty() ? std::nullopt : std::optional<uint64_t>(std::stoull(length));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void report(uint64_t received) {
        reported_ = received;
        // The rate is the average since the start: 204800 bytes after 2 seconds give "100.00
        // kb/s". The floor of one millisecond prevents a division by zero.
        const double elapsed = std::max(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(),
            1e-3);
        owner_.notify(NotiData(NotiConst::UPDATE_PROGRESS,
                               fmt::format("{:.2f} kb/s", received / 1024.0 / elapsed)));
    }

    void finish() {
        // Moving the request out makes busy() false, so the next job can start whether this one
        // succeeded or failed.
        auto request = std::move(request_);
        if (request->result() == engine::WebResult::Success) {
            started_ = std::chrono::steady_clock::now();
            owner_.notify(NotiData(NotiConst::UPDATE_DOWNLOAD, file_));
            return;
        }
        // The handler has dropped its temporary file; the destination is untouched.
        engine::log::error("Download of {} failed: {}", request->url(), request->error());
    }

    ThreadManager& owner_;
    engine::WebClient client_;
    engine::WebRequestPtr request_;
    std::string file_;
    std::chrono::steady_clock::time_point started_;
    uint64_t reported_ = 0;
};

// A std::thread destroyed while joinable terminates the process. After onDestroy this call finds
// nothing left to join.
ThreadManager::~ThreadManager() {
    stopWorker();
}

void ThreadManager::AddEvent(ThreadEvent ev, Callback func) {
    // Read on the caller's thread and before locking; the worker uses only the copy stored below.
    const std::filesystem::path dataDirectory = Util::DataPath();
    std::lock_guard lock(lock_);
    dataDirectory_ = dataDirectory;
    // There is one callback for the manager, not one per job: a newer call also takes over the
    // notifications of earlier jobs.
    func_ = std::move(func);
    events_.push_back(std::move(ev));
}

std::string ThreadManager::currentDownloadFile() const {
    std::lock_guard lock(lock_);
    return currDownFile_;
}

size_t ThreadManager::pendingJobs() const {
    std::lock_guard lock(lock_);
    return events_.size();
}

void ThreadManager::start() {
    // A second start while the worker exists does nothing; after stopWorker has joined it, a new
    // one can be started.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] {
        // Lives on this thread's stack, so its web client is created, used and destroyed on the
        // worker thread.
        Worker worker(*this);
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            worker.poll();
            if (worker.busy()) continue;
            std::optional<ThreadEvent> ev;
            {
                // Held only to take the job out. run() must be called without it, since download()
                // locks it again and AddEvent would otherwise wait for the job.
                std::lock_guard lock(lock_);
                if (!events_.empty()) {
                    ev = std::move(events_.front());
                    events_.pop_front();
                }
            }
            if (!ev) continue;
            try {
                worker.run(*ev);
            } catch (const std::exception& e) {
                engine::log::error(e.what());
            }
        }
    });
}

void ThreadManager::stopWorker() {
    stopping_ = true;
    // Waits for the loop to finish its current pass; jobs still queued are not run.
    if (thread_.joinable()) thread_.join();
}

void ThreadManager::onDestroy() {
    stopWorker();
}

void ThreadManager::notify(NotiData data) {
    std::lock_guard lock(notificationLock_);
    notifications_.push_back(std::move(data));
}

// Handles only as many as were queued at the start: with 3 waiting and 2 more arriving meanwhile,
// those 2 wait for the next call, so steady progress reports cannot hold up a frame.
void ThreadManager::update() {
    // One at a time: when a receiver fails, the notifications after it stay
    // queued for the next frame instead of being lost.
    for (size_t count = pendingNotifications(); count > 0; --count) {
        std::optional<NotiData> data;
        {
            std::lock_guard lock(notificationLock_);
            if (notifications_.empty()) return;
            data.emplace(std::move(notifications_.front()));
            notifications_.pop_front();
        }
        // The notification has left the queue by now, so one whose receiver throws is not
        // delivered again.
        onSyncEvent(*data);
    }
}

size_t ThreadManager::pendingNotifications() const {
    std::lock_guard lock(notificationLock_);
    return notifications_.size();
}

void ThreadManager::onSyncEvent(const NotiData& data) {
    Callback callback;
    {
        std::lock_guard lock(lock_);
        // Copied under the lock but called outside it, so the callback may itself call AddEvent,
        // which takes the same lock.
        callback = func_;
    }
    // The callback comes first; if it throws, the command is not sent.
    if (callback) callback(data);
    AppFacade::instance().sendMessageCommand(data.evName, data.evParam);
}

}  // namespace city
