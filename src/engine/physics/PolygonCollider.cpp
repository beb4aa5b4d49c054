/*
 * Stores a polygon as a list of closed paths and derives from it the convex pieces, the corners
 * and the inside test. The paths are kept without the collider's offset, which each query applies
 * itself. Every path setter validates first, then stores, then calls shapeChanged.
 */
#include "engine/physics/PolygonCollider.h"

#include <box2d/b2_settings.h>

#include <stdexcept>

#include "engine/physics/PhysicsLimits.h"

namespace engine {

PolygonCollider::PolygonCollider() {
    // A new collider starts as a unit square so it has a shape at once.
    paths_.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
}

void PolygonCollider::setPathCount(int count) {
    if (count > static_cast<int>(physics::PhysicsLimits::kMaxPolygonPoints))
        throw std::invalid_argument("PolygonCollider: too many paths");
    // A negative count clears the paths. Growing adds empty paths, which yield no convex pieces.
    paths_.resize(count < 0 ? 0 : static_cast<size_t>(count));
    shapeChanged();
}

void PolygonCollider::setPath(int index, physics::Path points) {
    if (index < 0) return;
    // The check runs on a copy holding the change, so a throw leaves paths_ untouched. Setting
    // index 3 on a one-path collider also adds empty paths 1 and 2.
    std::vector<physics::Path> after = paths_;
    if (static_cast<size_t>(index) >= after.size()) after.resize(index + 1);
    after[index] = points;
    physics::PhysicsLimits::checkPaths(after, "PolygonCollider.paths");
    if (static_cast<size_t>(index) >= paths_.size()) paths_.resize(index + 1);
    paths_[index] = std::move(points);
    shapeChanged();
}

void PolygonCollider::setPaths(std::vector<physics::Path> paths) {
    physics::PhysicsLimits::checkPaths(paths, "PolygonCollider.paths");
    paths_ = std::move(paths);
    shapeChanged();
}

const physics::Path& PolygonCollider::points() const {
    // Lets the method return a valid reference even when there are no paths.
    static const physics::Path none;
    return paths_.empty() ? none : paths_.front();
}

std::vector<physics::Path> PolygonCollider::convexOutlines() const {
    std::vector<physics::Path> out;
    for (const auto& path : paths_) {
        // Box2D limits the corners of one polygon shape, so larger outlines arrive as several
        // pieces.
        for (auto& piece : physics::convexPieces(path, b2_maxPolygonVertices)) {
            for (auto& corner : piece)
                corner += offset();
            out.push_back(std::move(piece));
        }
    }
    return out;
}

std::vector<glm::vec2> PolygonCollider::outlineCorners() const {
    std::vector<glm::vec2> out;
    for (const auto& path : paths_)
        for (glm::vec2 p : path)
            out.push_back(p + offset());
    return out;
}

bool PolygonCollider::containsLocal(glm::vec2 point) const {
    // Moves the point back by the offset instead of moving every corner, and skips paths too short
    // to enclose an area.
    for (const auto& path : paths_)
        if (path.size() >= 3 && physics::pathContains(path, point - offset())) return true;
    return false;
}

}  // namespace engine
