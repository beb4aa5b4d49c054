#pragma once

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

const char* levelName(Level level);

// Receives every line at or above the logger's level. Called from any thread.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(Level level, std::string_view text) = 0;
};

// Keeps every line in memory so tests can assert on the exact texts.
class CaptureSink : public Sink {
public:
    struct Entry {
        Level level;
        std::string text;
    };

    void write(Level level, std::string_view text) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> texts() const;
    // The texts written at `level` that contain `part`, in order.
    std::vector<std::string> texts(Level level, std::string_view part) const;
    bool contains(std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

void write(Level level, std::string_view text);
inline void info(std::string_view text) {
    write(Level::Info, text);
}
inline void warning(std::string_view text) {
    write(Level::Warning, text);
}
inline void error(std::string_view text) {
    write(Level::Error, text);
}

template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warning(fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

void addSink(std::shared_ptr<Sink> sink);
void removeSink(const std::shared_ptr<Sink>& sink);
// Console output is on by default; tests and tools may silence it.
void setConsole(bool enabled);
// Appends to a log file (in the data directory at run time); empty path closes it.
void setFile(const std::string& path);

// Adds a capture sink for the lifetime of the guard.
class ScopedCapture {
public:
    ScopedCapture();
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;
    CaptureSink& operator*() const { return *sink_; }
    CaptureSink* operator->() const { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_;
};

}  // namespace engine::log
