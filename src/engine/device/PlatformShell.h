#pragma once

#include <optional>
#include <string>

namespace engine::device {

// The channel words a shell carries as static fields of its activity.
struct ShellChannels {
    int code = 0;
    std::string account;
    std::string money;
};

// The application shell the runtime runs in: its channel fields and the
// members the runtime calls. Three kinds exist: the desktop's neutral answers,
// the emulated Android shell, and the real one reached through JNI. A member
// the shell lacks is a MissingMemberError at that call.
class PlatformShell {
public:
    static constexpr const char* kChannelField = "sChannel";
    static constexpr const char* kAccountChannelField = "sAccountChannel";
    static constexpr const char* kMoneyChannelField = "sMoneyChannel";
    static constexpr const char* kGameEventMethod = "doGameEvent";
    static constexpr const char* kDeviceIdMethod = "GetDeveceUUID";
    static constexpr const char* kNotchHeightMethod = "GetNotchScreenHeight";
    static constexpr const char* kRestartMethod = "doRestart";

    virtual ~PlatformShell() = default;

    // None when there is no shell to read (the channel words keep their defaults).
    virtual std::optional<ShellChannels> channels() = 0;
    virtual void doGameEvent(const std::string& text) = 0;
    virtual std::string deviceId() = 0;
    // Pixels of the screen's notch.
    virtual int notchScreenHeight() = 0;
    // Restarts the application after `delay` (the shell's unit).
    virtual void doRestart(int delay) = 0;
    // Lets go of the handles of the shell's classes and activity.
    virtual void release() = 0;
};

}  // namespace engine::device
