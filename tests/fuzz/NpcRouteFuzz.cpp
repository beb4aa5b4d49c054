// Any text as an NPC route from a bundle or a script: it reads to finite
// points, to none for "null", or is refused with a reason; only a JSON text
// reads to points.

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "FuzzInput.h"
#include "traffic/NpcRoute.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto points = city::NpcRoute::parsePoints(text);
        if (!points) return fuzz::check(text == "null", "no route for a text other than null"), 0;
        fuzz::check(nlohmann::json::accept(text), "a route read from a text that is not JSON");
        for (const auto& p : *points)
            fuzz::check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                        "a route point that is not finite");
    } catch (const std::invalid_argument& e) {
        fuzz::check(*e.what() != '\0', "a refused route without a reason");
    }
    return 0;
}
