// The registry as the API listing and the signatures the listings print.
#include "engine/lua/ApiListing.h"
#include "engine/lua/ApiModel.h"
#include "engine/lua/ClassRegistry.h"

namespace engine::lua {

// Builds a new model on each call, so the annotation files are read again each time.
std::string ClassRegistry::dump() const {
    return ApiListing::write(ApiModel::of(*this));
}

std::string Callable::signature(const ClassRegistry& registry) const {
    // The opening parenthesis is already in the string, so a size above 1 means a type came before
    // and a comma is due. Without results the arrow is left out, although resultName would say
    // "nil".
    std::string out = "(";
    for (const std::string& type : parameterTypes(registry))
        out += (out.size() > 1 ? ", " : "") + type;
    out += ")";
    const std::vector<std::string> results = resultTypes(registry);
    if (!results.empty()) out += " -> " + resultName(registry);
    return out;
}

std::string Callable::resultName(const ClassRegistry& registry) const {
    std::string out;
    for (const std::string& type : resultTypes(registry))
        out += (out.empty() ? "" : ", ") + type;
    return out.empty() ? "nil" : out;
}

}  // namespace engine::lua
