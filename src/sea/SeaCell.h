#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

namespace city {

// A square of the sea grid: cell (x, y) is centred on world position (x, y).
using SeaCell = glm::ivec2;

struct SeaCellHash {
    size_t operator()(const SeaCell& cell) const noexcept {
        const uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32) |
                                static_cast<uint32_t>(cell.y);
        return std::hash<uint64_t>{}(packed);
    }
};

std::string describeCell(const SeaCell& cell);

}  // namespace city
