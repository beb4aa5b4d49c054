#pragma once

#include <string>

#include "engine/scene/Host.h"

namespace engine {
class Runtime;
}

namespace engine::device {

// Facts about the device the runtime runs on.
class Device {
public:
    // The running platform, from the current runtime's application facts
    // (desktop when no runtime exists).
    static PlatformKind platform();
    static bool isAndroid() { return platform() == PlatformKind::Android; }
    static bool isIOS() { return platform() == PlatformKind::IOS; }

    // A stable identifier of this machine (its machine id), empty when unknown.
    static std::string uniqueIdentifier();
    // The machine's host name.
    static std::string deviceName();

    // Makes `runtime` an Android run whose shell reports `channelCode`.
    static void emulateAndroid(Runtime& runtime, int channelCode);
};

}  // namespace engine::device
