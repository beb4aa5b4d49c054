/*
 * Answers questions about network and platform from the running host, with a fixed answer for each
 * while there is no runtime.
 */
#include "core/util/DeviceInfo.h"

#include "engine/scene/Runtime.h"

namespace city {
namespace {

engine::Host* application() {
    engine::Runtime* runtime = engine::Runtime::currentOrNull();
    return runtime ? &runtime->host() : nullptr;
}

}  // namespace

// Without a host this answers true while IsWifi answers false.
bool DeviceInfo::NetAvailable() {
    engine::Host* app = application();
    return !app || app->network() != engine::NetworkReachability::NotReachable;
}

bool DeviceInfo::IsWifi() {
    engine::Host* app = application();
    return app && app->network() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Without a host the result is 2, the same as for every platform but Android.
int DeviceInfo::PlatformID() {
    engine::Host* app = application();
    return app && app->platform() == engine::PlatformKind::Android ? 1 : 2;
}

}  // namespace city
