#pragma once

#include <string>

namespace city::luamods::descriptor {

// A bytes field's default as protoc writes it into a descriptor, C-escaped
// (\n, \x41, \101, \"), turned back into its bytes.
std::string unescapeBytes(const std::string& text);

}  // namespace city::luamods::descriptor
