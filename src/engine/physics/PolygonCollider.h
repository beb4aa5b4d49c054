#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// One or more closed paths in the object's space (shifted by the offset).
// A point is inside when it lies inside any path. Concave paths are split
// into convex pieces for the physics world.
class PolygonCollider : public Collider {
public:
    PolygonCollider();

    int pathCount() const { return static_cast<int>(paths_.size()); }
    void setPathCount(int count);
    const physics::Path& path(int index) const { return paths_.at(index); }
    void setPath(int index, physics::Path points);
    const std::vector<physics::Path>& paths() const { return paths_; }
    void setPaths(std::vector<physics::Path> paths);
    // The first path, as a single-path polygon is usually edited.
    const physics::Path& points() const;
    void setPoints(physics::Path points) { setPath(0, std::move(points)); }

    std::vector<physics::Path> convexOutlines() const override;
    std::vector<glm::vec2> outlineCorners() const override;
    bool containsLocal(glm::vec2 point) const override;

private:
    std::vector<physics::Path> paths_;
};

}  // namespace engine
