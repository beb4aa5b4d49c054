#pragma once

#include <string>

#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace city {

// Scene objects found by a path (a/b/c) below or beside another.
class ScenePaths {
public:
    static engine::SceneObject* Child(const engine::SceneObject* go, const std::string& subnode);
    static engine::SceneObject* Child(const engine::Placement* go, const std::string& subnode);
    static engine::SceneObject* Peer(const engine::SceneObject* go, const std::string& subnode);
    static engine::SceneObject* Peer(const engine::Placement* go, const std::string& subnode);
    // Destroys every child, last first.
    static void ClearChild(engine::SceneObject* go);
};

}  // namespace city
