#pragma once

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::device {

// A shell member the runtime asked for does not exist.
class MissingMemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Android application shell as the runtime sees it: static fields of the
// shell's activity class read by name. This machine has no shell, so the
// fields are those of an emulated one, set by `--emulate-android` and tests.
class AndroidShell {
public:
    static constexpr const char* kChannelField = "sChannel";
    static constexpr const char* kAccountChannelField = "sAccountChannel";
    static constexpr const char* kMoneyChannelField = "sMoneyChannel";

    static AndroidShell& instance();

    // Fills the fields a shipped shell carries, reporting `channelCode`.
    void emulate(int channelCode);
    // Forgets every field (a desktop run has no shell).
    void clear();

    void setStaticField(const std::string& name, int value);
    void setStaticField(const std::string& name, std::string value);
    // Throws MissingMemberError when the shell has no such field of that kind.
    int staticIntField(std::string_view name) const;
    std::string staticStringField(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace engine::device
