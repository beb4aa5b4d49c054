#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace city {

// One pending translation: the script's function, the native callback, or
// neither (then its answer reaches no one).
struct GoogleTranslationRequest {
    // Success, the index as decimal text, the translation ("" on failure).
    std::function<void(bool, const std::string&, const std::string&)> luaFunc;
    // Success, the index, the translation ("" on failure).
    std::function<void(bool, std::int64_t, const std::string&)> loadClass;
};

}  // namespace city
