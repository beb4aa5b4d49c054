#pragma once

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/PlatformShell.h"

namespace engine::device {

// A shell member the runtime asked for does not exist.
class MissingMemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One call the runtime made into the emulated shell.
struct ShellCall {
    std::string member;
    std::string argument;
    bool operator==(const ShellCall&) const = default;
};

// The emulated Android shell: static fields and method answers set by
// `--emulate-android` and tests, every call into it recorded.
class AndroidShell : public PlatformShell {
public:
    static AndroidShell& instance();

    // Fills the fields and answers a shipped shell carries, reporting `channelCode`.
    void emulate(int channelCode);
    // Forgets every field, answer and recorded call (a desktop run has no shell).
    void clear();

    void setStaticField(const std::string& name, int value);
    void setStaticField(const std::string& name, std::string value);
    // Throws MissingMemberError when the shell has no such field of that kind.
    int staticIntField(std::string_view name) const;
    std::string staticStringField(std::string_view name) const;
    // What a method without arguments answers.
    void setMethodResult(const std::string& name, int value);
    void setMethodResult(const std::string& name, std::string value);

    std::vector<ShellCall> calls() const;
    int releaseCount() const;

    std::optional<ShellChannels> channels() override;
    void doGameEvent(const std::string& text) override;
    std::string deviceId() override;
    int notchScreenHeight() override;
    void doRestart(int delay) override;
    void release() override;

private:
    void record(std::string member, std::string argument);

    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, std::string, std::less<>> strings_;
    std::map<std::string, int, std::less<>> intResults_;
    std::map<std::string, std::string, std::less<>> stringResults_;
    std::vector<ShellCall> calls_;
    int releases_ = 0;
};

}  // namespace engine::device
