#pragma once

#include <memory>

#include "engine/device/PlatformShell.h"

namespace engine::device {

// Picks the shell from the platform facts at each call: on Android the
// native shell when one was installed (a real build installs its JNI shell
// at load time), else the emulated one; elsewhere the desktop answers.
class Shells {
public:
    static PlatformShell& current();
    static void installNative(std::unique_ptr<PlatformShell> shell);
    static void removeNative();
};

}  // namespace engine::device
