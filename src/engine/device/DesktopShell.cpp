/*
 * Works out the desktop notch from the current runtime's display, whose size must match exactly:
 * 1125 x 2436 gives 38, 2436 x 1125 gives 0.
 */
#include "engine/device/DesktopShell.h"

#include "engine/scene/Runtime.h"

namespace engine::device {

int DesktopShell::notchScreenHeight() {
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return 0;
    return notchFor(runtime->display().width(), runtime->display().height());
}

int DesktopShell::notchFor(int width, int height) {
    return width == kNotchWidth && height == kNotchHeight ? kNotchPixels : 0;
}

}  // namespace engine::device
