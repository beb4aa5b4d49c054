#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

// Parses JSON that comes from files, bundles and the network. The library's
// parser is iterative, but copying, dumping and comparing a value recurse once
// per level, so a document nested deeper than `maxDepth` arrays and objects is
// refused before it becomes a value. Every JSON input of the runtime comes
// through here.
class JsonText {
public:
    static constexpr int kMaxDepth = 512;

    // None with `error` set ("line 2, column 7: ...") when the text is not JSON
    // or nests too deep.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* error,
                                               int maxDepth = kMaxDepth);
    static std::optional<nlohmann::ordered_json> parseOrdered(std::string_view text,
                                                              std::string* error,
                                                              int maxDepth = kMaxDepth);
    // Whether no array or object in the text lies deeper than `maxDepth`; the
    // message names the byte where the limit is passed.
    static bool withinDepth(std::string_view text, int maxDepth, std::string* error);
};

}  // namespace engine::io
