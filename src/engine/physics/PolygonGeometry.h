#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace engine::physics {

using Path = std::vector<glm::vec2>;

// Signed area: positive for counter-clockwise paths.
float signedArea(const Path& path);
// Even-odd test; exact for concave paths.
bool pathContains(const Path& path, glm::vec2 point);
bool isConvex(const Path& path);
// Splits a simple polygon (either winding) into convex pieces of at most
// `maxVertices` corners, counter-clockwise. Repeated and collinear corners are
// dropped first; a path that cannot be triangulated (self-crossing) keeps the
// pieces found before the crossing.
std::vector<Path> convexPieces(const Path& path, int maxVertices);

}  // namespace engine::physics
