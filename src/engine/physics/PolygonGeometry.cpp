/*
 * Splits simple polygons into convex pieces and answers area, containment and convexity questions
 * about paths. convexPieces first cleans the path, then cuts it into triangles by clipping ears,
 * then merges neighbouring triangles while the result stays convex and within the corner limit.
 * Between those steps, pieces are lists of indices into the cleaned path, so shared edges can be
 * matched exactly without comparing coordinates. The ear and merge steps depend on the
 * counter-clockwise order that cleaning establishes.
 */
#include "engine/physics/PolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine::physics {
namespace {

constexpr float kEpsilon = 1e-7f;

float cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}
// Positive for a left turn at b: (0,0), (1,0), (1,1) gives 1. Zero means the three points are in
// line.
float turn(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return cross(b - a, c - b);
}

// Counter-clockwise copy without repeated or collinear corners.
Path cleaned(const Path& path) {
    Path out;
    for (glm::vec2 p : path)
        if (out.empty() || glm::vec2(p - out.back()) != glm::vec2(0.0f)) out.push_back(p);
    // Paths close implicitly, so a last corner equal to the first would make an edge of zero
    // length.
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    // Dropping a corner changes the angles at its neighbours, so the scan starts over until a full
    // pass removes nothing or fewer than three corners remain.
    bool removed = true;
    while (removed && out.size() >= 3) {
        removed = false;
        for (size_t i = 0; i < out.size(); ++i) {
            glm::vec2 a = out[(i + out.size() - 1) % out.size()], b = out[i],
                      c = out[(i + 1) % out.size()];
            // The tolerance grows with the squared distance from a to c, so large shapes are
            // judged in proportion. For (0,0), (1,0), (2,0) the turn is 0 and the middle corner
            // goes.
            if (std::abs(turn(a, b, c)) <= kEpsilon * std::max(1.0f, glm::dot(c - a, c - a))) {
                out.erase(out.begin() + static_cast<long>(i));
                removed = true;
                break;
            }
        }
    }
    // Clipping takes a positive turn for a convex corner, which holds only in counter-clockwise
    // order.
    if (out.size() >= 3 && signedArea(out) < 0.0f) std::reverse(out.begin(), out.end());
    return out;
}

// Expects a counter-clockwise triangle; points on its border count as inside.
bool insideTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return turn(a, b, p) >= 0.0f && turn(b, c, p) >= 0.0f && turn(c, a, p) >= 0.0f;
}

// A corner is an ear when it turns left and no other remaining corner lies in the triangle it
// forms with its two neighbours.
bool isEar(const Path& poly, const std::vector<int>& ring, size_t i) {
    const size_t n = ring.size();
    glm::vec2 a = poly[ring[(i + n - 1) % n]], b = poly[ring[i]], c = poly[ring[(i + 1) % n]];
    if (turn(a, b, c) <= 0.0f) return false;
    for (size_t j = 0; j < n; ++j) {
        if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
        glm::vec2 p = poly[ring[j]];
        // A corner at the same position as one of the triangle's would count as inside and block
        // the ear, so it is passed over.
        if (p == a || p == b || p == c) continue;
        if (insideTriangle(p, a, b, c)) return false;
    }
    return true;
}

std::vector<std::vector<int>> triangulate(const Path& poly) {
    std::vector<int> ring(poly.size());
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<int>(i);
    std::vector<std::vector<int>> triangles;
    // Each round clips one corner, so a polygon of n corners ends as n - 2 triangles: five corners
    // give two clipped ears plus the last ring.
    while (ring.size() > 3) {
        // The ring size serves as "not found", since no valid index reaches it.
        size_t ear = ring.size();
        for (size_t i = 0; i < ring.size() && ear == ring.size(); ++i)
            if (isEar(poly, ring, i)) ear = i;
        if (ear == ring.size()) return triangles;  // self-crossing: no ear left
        const size_t n = ring.size();
        triangles.push_back({ring[(ear + n - 1) % n], ring[ear], ring[(ear + 1) % n]});
        ring.erase(ring.begin() + static_cast<long>(ear));
    }
    // The last three corners form a triangle as they stand. The caller has already ruled out paths
    // with fewer than three.
    triangles.push_back(ring);
    return triangles;
}

// The small negative bound accepts straight corners and rounding noise, but not a real right turn.
bool convexIndices(const Path& poly, const std::vector<int>& piece) {
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i)
        if (turn(poly[piece[i]], poly[piece[(i + 1) % n]], poly[piece[(i + 2) % n]]) < -kEpsilon)
            return false;
    return true;
}

// Joins two counter-clockwise pieces along a shared edge; empty when they
// share none.
std::vector<int> joined(const std::vector<int>& p, const std::vector<int>& q) {
    // Two counter-clockwise pieces run along a shared edge in opposite directions, so u to v in p
    // must appear as v to u in q. Joining {0,1,2} and {0,2,3} matches edge 2 to 0 and gives
    // {0,1,2,3}, which has n + m - 2 corners.
    const size_t n = p.size(), m = q.size();
    for (size_t a = 0; a < n; ++a) {
        int u = p[a], v = p[(a + 1) % n];
        for (size_t b = 0; b < m; ++b) {
            if (q[b] != v || q[(b + 1) % m] != u) continue;
            std::vector<int> out;
            for (size_t k = 0; k < n; ++k)
                out.push_back(p[(a + 1 + k) % n]);  // v ... u
            for (size_t k = 2; k < m; ++k)
                out.push_back(q[(b + k) % m]);  // after u, before v
            return out;
        }
    }
    return {};
}

// Greedy merging: the search restarts after each join because the erase shifts the indices and the
// grown piece may now fit others. Every join removes one piece, so the loop ends.
void mergePieces(const Path& poly, std::vector<std::vector<int>>& pieces, int maxVertices) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                std::vector<int> candidate = joined(pieces[i], pieces[j]);
                if (candidate.empty() || static_cast<int>(candidate.size()) > maxVertices ||
                    !convexIndices(poly, candidate))
                    continue;
                pieces[i] = std::move(candidate);
                pieces.erase(pieces.begin() + static_cast<long>(j));
                merged = true;
            }
        }
    }
}

}  // namespace

// Shoelace sum over the edges, including the one from the last corner to the first. A unit square
// gives 1 or -1 depending on winding, and an empty path gives 0.
float signedArea(const Path& path) {
    float twice = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
        twice += cross(path[i], path[(i + 1) % path.size()]);
    return 0.5f * twice;
}

bool pathContains(const Path& path, glm::vec2 point) {
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is tested too.
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        glm::vec2 a = path[i], b = path[j];
        // An edge counts only when its ends lie on different sides of the point's height, which
        // also keeps the divisor from being zero. For (0.5, 0.5) in the square from 0 to 1, only
        // the right edge toggles, so the point is inside.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool isConvex(const Path& path) {
    // Works on the cleaned path, so winding and repeated corners don't affect the answer.
    Path poly = cleaned(path);
    std::vector<int> all(poly.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    return poly.size() >= 3 && convexIndices(poly, all);
}

std::vector<Path> convexPieces(const Path& path, int maxVertices) {
    Path poly = cleaned(path);
    if (poly.size() < 3) return {};
    std::vector<std::vector<int>> pieces = triangulate(poly);
    mergePieces(poly, pieces, maxVertices);
    std::vector<Path> out;
    for (auto& piece : pieces) {
        Path corners;
        for (int index : piece)
            corners.push_back(poly[index]);
        out.push_back(std::move(corners));
    }
    return out;
}

}  // namespace engine::physics
