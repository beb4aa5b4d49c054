/*
 * Runs queued jobs on a background thread and hands their results to the thread that calls update.
 * AddEvent queues a job under lock_; the worker loop takes at most one per pass, and its Worker
 * starts downloads and polls them. Results go through notify into notifications_, guarded by
 * notificationLock_, and update passes each to the callback and then to the facade. start launches
 * the thread, and stopWorker, reached from onDestroy and the destructor, ends it.
 */
#include "core/threads/ThreadManager.h"

#include <fmt/format.h>

#include <list>
#include <optional>

#include "core/startup/AppFacade.h"
#include "core/startup/NotiConst.h"
#include "core/util/FileDownloadHandler.h"
#include "core/util/Files.h"
#include "engine/scene/Log.h"
#include "engine/web/WebClient.h"

namespace city {

// The worker thread's own state: its web client and the downloads in
// progress. Lives on the worker thread only.
class ThreadManager::Worker {
public:
    explicit Worker(ThreadManager& owner) : owner_(owner) {}

    // An extract job logs its parameter count and announces UPDATE_DOWNLOAD with an empty body. A
    // download job takes the url first and the file second; the exception for fewer than two
    // parameters is caught and logged by the thread loop.
    void run(const ThreadEvent& ev) {
        if (ev.Key == NotiConst::UPDATE_EXTRACT) {
            engine::log::warning("Thread evParams: >>{}", ev.evParams.size());
            owner_.notify(NotiData(NotiConst::UPDATE_DOWNLOAD, {}));
        } else if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
            if (ev.evParams.size() < 2)
                throw std::invalid_argument("UpdateDownload needs a url and a destination file");
            download(ev.evParams[0], ev.evParams[1]);
        } else {
            engine::log::warning("Thread job of unknown kind: {}", ev.Key);
        }
    }

    // Reports each download's progress, then its end, in that order; the
    // downloads themselves run side by side.
    void poll() {
        client_.pump();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            const uint64_t received = it->request->downloadedBytes();
            // An unchanged byte count sends no progress, so a stalled download does not fill the
            // queue.
            if (received != it->reported) report(*it, received);
            if (!it->request->done()) {
                ++it;
                continue;
            }
            finish(*it);
            it = transfers_.erase(it);
        }
    }

private:
    struct Transfer {
        engine::WebRequestPtr request;
        std::string file;
        std::chrono::steady_clock::time_point started;
        uint64_t reported = 0;
    };

    void download(const std::string& url, const std::string& file) {
        std::filesystem::path destination(file);
        {
            std::lock_guard lock(owner_.lock_);
            owner_.currDownFile_ = file;
            // Relative like every other path of the runtime: under the
            // persistent data folder, not the process's working directory.
            if (destination.is_relative()) destination = owner_.dataDirectory_ / destination;
        }
        auto request = engine::WebRequest::get(url);
        request->setKind(engine::WebKind::Download);
        request->setDownloadHandler(std::make_unique<FileDownloadHandler>(destination));
        // Keeps the path as the job gave it, not the joined destination, so the final notification
        // names the same file the caller passed.
        transfers_.push_back(
            Transfer{client_.send(request), file, std::chrono::steady_clock::now()});
    }

    void report(Transfer& transfer, uint64_t received) {
        transfer.reported = received;
        // Average since the start, with elapsed time held to at least 1 ms against division by
        // zero: 512000 bytes after 2 s give 512000 / 1024 / 2, so "250.00 kb/s".
        const double elapsed = std::max(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.started)
                .count(),
            1e-3);
        owner_.notify(NotiData(NotiConst::UPDATE_PROGRESS,
                               fmt::format("{:.2f} kb/s", received / 1024.0 / elapsed)));
    }

    void finish(Transfer& transfer) {
        if (transfer.request->result() == engine::WebResult::Success) {
            owner_.notify(NotiData(NotiConst::UPDATE_DOWNLOAD, transfer.file));
            return;
        }
        // The handler has dropped its temporary file; the destination is untouched.
        engine::log::error("Download of {} failed: {}", transfer.request->url(),
                           transfer.request->error());
    }

    ThreadManager& owner_;
    engine::WebClient client_;
    std::list<Transfer> transfers_;
};

ThreadManager::~ThreadManager() {
    stopWorker();
}

// Each call replaces the single callback, so undelivered notifications of earlier jobs go to the
// newest one, or to no callback if func is empty.
void ThreadManager::AddEvent(ThreadEvent ev, Callback func) {
    const std::filesystem::path dataDirectory = Files::DataPath();
    std::lock_guard lock(lock_);
    dataDirectory_ = dataDirectory;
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
    if (thread_.joinable()) return;
    // Reset before the thread exists, or a restarted loop could end at once.
    stopping_ = false;
    thread_ = std::thread([this] {
        Worker worker(*this);
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A job is taken at every poll: a download started by one runs
            // on while the next jobs are taken.
            worker.poll();
            std::optional<ThreadEvent> ev;
            {
                // Held just for the take, because download locks lock_ again inside run.
                std::lock_guard lock(lock_);
                if (!events_.empty()) {
                    ev = std::move(events_.front());
                    events_.pop_front();
                }
            }
            if (!ev) continue;
            // An exception leaving the thread function would end the process through
            // std::terminate.
            try {
                worker.run(*ev);
            } catch (const std::exception& e) {
                engine::log::error(e.what());
            }
        }
    });
}

// The flag goes first, or join would wait on a loop that does not end. A second call finds nothing
// to join. Jobs not yet taken stay in events_, while the list of unfinished transfers goes with
// the Worker.
void ThreadManager::stopWorker() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void ThreadManager::onDestroy() {
    stopWorker();
}

void ThreadManager::notify(NotiData data) {
    std::lock_guard lock(notificationLock_);
    notifications_.push_back(std::move(data));
}

// The count is fixed at entry, so a notification added during delivery waits for the next call:
// with 3 queued and 1 arriving meanwhile, 3 are handled now.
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
        // Copied so that the callback runs without lock_ held and may call AddEvent itself.
        callback = func_;
    }
    if (callback) callback(data);
    AppFacade::instance().sendMessageCommand(data.evName, data.evParam);
}

}  // namespace city
