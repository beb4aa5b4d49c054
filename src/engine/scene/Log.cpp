/*
 * Sends each message to the console, an optional file and the registered sinks. The free functions
 * forward to one process-wide hub, whose mutex guards the loggers and the sink list. CaptureSink
 * is a sink that stores messages under its own mutex for later queries, and ScopedCapture keeps
 * one registered for as long as it lives.
 */
#include "engine/scene/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine::log {
namespace {

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// The process-wide log: console and file through spdlog, plus our own sinks.
class Hub {
public:
    static Hub& get() {
        // Built on first use; the language makes this initialization thread-safe.
        static Hub hub;
        return hub;
    }

    void write(Level level, std::string_view text) {
        std::vector<std::shared_ptr<Sink>> sinks;
        {
            std::lock_guard lock(mutex_);
            // The text is passed as a plain message, not as a format string, so braces in it are
            // printed as they stand.
            if (console_) console_->log(toSpd(level), text);
            if (file_) file_->log(toSpd(level), text);
            // Sinks are called from a copy, after the lock is released, so a sink may itself log
            // or add and remove sinks without deadlocking on the mutex. The shared pointers keep
            // each sink alive meanwhile, but one removed by another thread can still receive this
            // message.
            sinks = sinks_;
        }
        for (auto& sink : sinks)
            sink->write(level, text);
    }

    void add(std::shared_ptr<Sink> sink) {
        std::lock_guard lock(mutex_);
        sinks_.push_back(std::move(sink));
    }

    void remove(const std::shared_ptr<Sink>& sink) {
        std::lock_guard lock(mutex_);
        sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
    }

    void setConsole(bool enabled) {
        std::lock_guard lock(mutex_);
        // Dropping the old logger first leaves the pointer null when disabled, and write() skips a
        // null logger.
        console_.reset();
        if (!enabled) return;
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        console_ = std::make_unique<spdlog::logger>("console", sink);
        console_->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    }

    void setFile(const std::string& path) {
        std::lock_guard lock(mutex_);
        // The previous file is let go before the new one is tried, so an empty path or a failed
        // open leaves file logging off.
        file_.reset();
        if (path.empty()) return;
        try {
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
            file_ = std::make_unique<spdlog::logger>("file", sink);
            file_->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
            // Info is the lowest level toSpd yields, so every message reaches the file at once
            // instead of waiting in a buffer.
            file_->flush_on(spdlog::level::info);
        } catch (const spdlog::spdlog_ex& e) {
            // Goes straight to the console logger, because write() would lock the mutex this
            // method already holds.
            if (console_) console_->error("cannot open log file {}: {}", path, e.what());
        }
    }

private:
    Hub() { setConsole(true); }

    std::mutex mutex_;
    std::unique_ptr<spdlog::logger> console_;
    std::unique_ptr<spdlog::logger> file_;
    std::vector<std::shared_ptr<Sink>> sinks_;
};

}  // namespace

const char* levelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}

void CaptureSink::write(Level level, std::string_view text) {
    // Needed although the hub has a mutex, since the hub calls sinks outside it and several
    // threads may arrive together.
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(text)});
}

std::vector<CaptureSink::Entry> CaptureSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CaptureSink::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_)
        out.push_back(e.text);
    return out;
}

std::vector<std::string> CaptureSink::texts(Level level, std::string_view part) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The part may sit anywhere in the text, and an empty part matches every entry of the level.
    for (auto& e : entries_)
        if (e.level == level && e.text.find(part) != std::string::npos) out.push_back(e.text);
    return out;
}

bool CaptureSink::contains(std::string_view text) const {
    // Takes no lock here, as count() locks the same non-recursive mutex.
    return count(text) > 0;
}

size_t CaptureSink::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // Compares whole texts: "load" does not count an entry "load failed".
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.text == text; });
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void write(Level level, std::string_view text) {
    Hub::get().write(level, text);
}
void addSink(std::shared_ptr<Sink> sink) {
    Hub::get().add(std::move(sink));
}
void removeSink(const std::shared_ptr<Sink>& sink) {
    Hub::get().remove(sink);
}
void setConsole(bool enabled) {
    Hub::get().setConsole(enabled);
}
void setFile(const std::string& path) {
    Hub::get().setFile(path);
}

ScopedCapture::ScopedCapture() : sink_(std::make_shared<CaptureSink>()) {
    addSink(sink_);
}
ScopedCapture::~ScopedCapture() {
    removeSink(sink_);
}

}  // namespace engine::log
