#pragma once

#include "engine/web/WebLimits.h"

#include <array>
#include <mutex>

namespace engine {

// The limits every request gets by its kind, read when a request is sent.
// Starts with the defaults below; the app and tests change them. Any thread.
class WebSettings {
public:
    static WebSettings& instance();

    static WebLimits defaults(WebKind kind);
    // "bundle", "download", ... as error texts name the kind.
    static const char* nameOf(WebKind kind);

    WebLimits limits(WebKind kind) const;
    void setLimits(WebKind kind, const WebLimits& limits);
    void restoreDefaults();

private:
    WebSettings();

    static constexpr std::size_t kKinds = 5;
    mutable std::mutex mutex_;
    std::array<WebLimits, kKinds> limits_;
};

}  // namespace engine
