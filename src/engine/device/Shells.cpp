/*
 * Owns the installed native shell and picks the answering shell afresh at each request, because
 * the platform can change while running, as through Device::emulateAndroid.
 */
#include "engine/device/Shells.h"

#include "engine/device/AndroidShell.h"
#include "engine/device/DesktopShell.h"
#include "engine/device/Device.h"

namespace engine::device {
namespace {

std::unique_ptr<PlatformShell>& native() {
    static std::unique_ptr<PlatformShell> shell;
    return shell;
}

}  // namespace

PlatformShell& Shells::current() {
    static DesktopShell desktop;
    if (!Device::isAndroid()) return desktop;
    if (native()) return *native();
    return AndroidShell::instance();
}

void Shells::installNative(std::unique_ptr<PlatformShell> shell) {
    // Destroys the shell installed before, which ends references that current() gave to it.
    native() = std::move(shell);
}

void Shells::removeNative() {
    native().reset();
}

}  // namespace engine::device
