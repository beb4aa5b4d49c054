/*
 * Keeps one set of request limits per WebKind in a single process-wide object. instance() builds
 * it on first use, and the constructor fills the table through restoreDefaults() and defaults().
 * After that limits() and setLimits() copy whole entries out and in under mutex_, so a reader gets
 * the old entry or the new one and not a mix.
 */
#include "engine/web/WebSettings.h"

namespace engine {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// The enum value is the array index, so the WebKind values must run from 0 without gaps and stay
// below kKinds.
std::size_t indexOf(WebKind kind) {
    return static_cast<std::size_t>(kind);
}

}  // namespace

WebSettings& WebSettings::instance() {
    static WebSettings settings;
    return settings;
}

WebSettings::WebSettings() {
    restoreDefaults();
}

// A kind sets only the fields that differ; the others keep what a default-constructed WebLimits
// holds, as General does throughout.
WebLimits WebSettings::defaults(WebKind kind) {
    WebLimits limits;
    switch (kind) {
        case WebKind::General:
            break;
        case WebKind::Bundle:
            // Bundles are kept whole in memory until they open.
            limits.overall = minutes(10);
            limits.maxBodyBytes = 256ull << 20;
            break;
        case WebKind::Download:
            // Streamed to disk: the cap guards the disk, not the memory.
            limits.overall = std::chrono::hours(2);
            // The 64-bit literal is needed here: 8 << 30 is 8,589,934,592, which does not fit in
            // 32 bits.
            limits.maxBodyBytes = 8ull << 30;
            break;
        case WebKind::Picture:
            limits.overall = minutes(1);
            limits.maxBodyBytes = 16ull << 20;
            break;
        case WebKind::Translation:
            limits.overall = seconds(30);
            limits.lowSpeedWindow = seconds(15);
            limits.maxBodyBytes = 1ull << 20;
            break;
    }
    return limits;
}

const char* WebSettings::nameOf(WebKind kind) {
    switch (kind) {
        case WebKind::General:
            return "web";
        case WebKind::Bundle:
            return "bundle";
        case WebKind::Download:
            return "download";
        case WebKind::Picture:
            return "picture";
        case WebKind::Translation:
            return "translation";
    }
    return "web";
}

WebLimits WebSettings::limits(WebKind kind) const {
    std::lock_guard lock(mutex_);
    return limits_[indexOf(kind)];
}

void WebSettings::setLimits(WebKind kind, const WebLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_[indexOf(kind)] = limits;
}

// The lock is held across the loop, which works because defaults() takes no lock itself; mutex_ is
// not recursive.
void WebSettings::restoreDefaults() {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kKinds; ++i)
        limits_[i] = defaults(static_cast<WebKind>(i));
}

}  // namespace engine
