/*
 * Shared helpers for the web tests: conversions between text and bytes, test content, and the
 * frame loop that drives the client. A transfer makes visible progress when the client is pumped,
 * so waiting here means sleeping and pumping by turns.
 */
#include "WebFixture.h"

#include <chrono>
#include <thread>

namespace engine::test {

std::vector<uint8_t> bytesOf(std::string_view text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return {begin, begin + text.size()};
}

std::string textOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The i / 251 term shifts the pattern so that it does not repeat every 256 bytes: position 0 holds
// 0, position 256 holds 1792 + 1 = 1793 % 256 = 1.
std::string patternText(size_t length) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return text;
}

size_t linesStartingWith(const log::CaptureSink& log, std::string_view prefix) {
    size_t count = 0;
    for (const std::string& text : log.texts())
        count += text.starts_with(prefix) ? 1 : 0;
    return count;
}

bool WebFixture::pumpUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client.pump();
    }
    return true;
}

// The assertion leaves only this helper; the calling test goes on after a failure.
void WebFixture::pumpUntilDone(const WebRequestPtr& request) {
    ASSERT_TRUE(pumpUntil([&] { return request->done(); })) << request->url();
}

WebRequestPtr WebFixture::sendBuffered(WebRequestPtr request) {
    request->setDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return client.send(std::move(request));
}

// Works for requests that carry a DownloadHandlerBuffer, as sendBuffered gives them.
std::string WebFixture::bodyOf(const WebRequestPtr& request) {
    return request->downloadHandlerAs<DownloadHandlerBuffer>()->text();
}

}  // namespace engine::test
