/*
 * Escapes text with libcurl and copies the result before its buffer is freed.
 */
#include "engine/web/UrlEscape.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace engine {

std::string escapeUrl(std::string_view text) {
    // Length 0 would make libcurl measure the text with strlen.
    if (text.empty()) return {};
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    if (!escaped) throw std::runtime_error("cannot escape a URL value");
    return escaped.get();
}

}  // namespace engine
