#pragma once

#include <string>
#include <string_view>

namespace engine {

// Percent-encodes UTF-8 text for a URL query value: everything but letters,
// digits and "-._~" becomes %XX, so '&', '=', '+' and spaces cannot split a query.
std::string escapeUrl(std::string_view text);

}  // namespace engine
