#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// What a request is for; each kind has its own limits (WebSettings).
enum class WebKind { General, Bundle, Download, Picture, Translation };

// Bounds of one request. A request that reaches one fails with an error text
// that names it. A zero window or overall limit switches that limit off.
struct WebLimits {
    // Until the connection to the server stands.
    std::chrono::milliseconds connect{15000};
    // The transfer fails when it moves fewer than lowSpeedBytes per second
    // for a whole window (libcurl counts the window in whole seconds).
    std::uint64_t lowSpeedBytes = 1024;
    std::chrono::seconds lowSpeedWindow{30};
    // The whole request, connection included.
    std::chrono::milliseconds overall{120000};
    // The most body bytes taken from the server; a larger announced length is
    // refused before the body is read.
    std::uint64_t maxBodyBytes = 64ull << 20;
};

}  // namespace engine
