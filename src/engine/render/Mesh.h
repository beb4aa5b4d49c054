#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetStore.h"

namespace engine {

// Triangles with per-vertex positions, two UV sets and colours. Missing UVs
// read as (0, 0), missing colours as white.
class Mesh : public Asset {
public:
    explicit Mesh(std::string name = {}) : Asset(std::move(name)) {}
    static Ref<Mesh> create(std::string name = {});

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec2> uv2;
    std::vector<glm::vec4> colors;
    std::vector<int32_t> triangles;

    void clear();
    // True when every triangle index names a vertex and the count is a multiple of 3.
    bool isValid() const;
};

}  // namespace engine
