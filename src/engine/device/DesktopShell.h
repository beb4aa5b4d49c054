#pragma once

#include "engine/device/PlatformShell.h"

namespace engine::device {

// The answers of a platform without an Android shell: nothing is read,
// events go nowhere, the device id is empty and only a 1125 x 2436 screen
// has a notch (38 pixels).
class DesktopShell : public PlatformShell {
public:
    static constexpr int kNotchWidth = 1125;
    static constexpr int kNotchHeight = 2436;
    static constexpr int kNotchPixels = 38;

    std::optional<ShellChannels> channels() override { return std::nullopt; }
    void doGameEvent(const std::string&) override {}
    std::string deviceId() override { return {}; }
    int notchScreenHeight() override;
    void doRestart(int) override {}
    void release() override {}

    static int notchFor(int width, int height);
};

}  // namespace engine::device
