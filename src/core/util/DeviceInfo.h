#pragma once

#include <string>

namespace city {

// What the device offers: the network, the platform, the system font.
class DeviceInfo {
public:
    static bool NetAvailable();
    static bool IsWifi();
    static int PlatformID();
    static std::string SystemFontName() { return {}; }
    static bool CheckEnvironment() { return true; }
};

}  // namespace city
