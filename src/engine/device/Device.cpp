/*
 * Answers platform and machine questions, and can switch a runtime's host to Android so that later
 * platform checks see it.
 */
#include "engine/device/Device.h"

#include <unistd.h>

#include <array>
#include <fstream>

#include "engine/device/AndroidShell.h"
#include "engine/scene/Runtime.h"

namespace engine::device {

PlatformKind Device::platform() {
    Runtime* runtime = Runtime::currentOrNull();
    return runtime ? runtime->host().platform() : PlatformKind::Desktop;
}

std::string Device::uniqueIdentifier() {
    // The first file with a non-empty first line wins; an unreadable or empty one falls through.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) return id;
    }
    return {};
}

std::string Device::deviceName() {
    // Zero-filled, with the last byte withheld from gethostname, so the name is terminated even
    // when cut.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

void Device::emulateAndroid(Runtime& runtime, int channelCode) {
    runtime.host().setPlatform(PlatformKind::Android);
    AndroidShell::instance().emulate(channelCode);
}

}  // namespace engine::device
