/*
 * Finds scene objects by a path relative to a node or to its parent, and destroys a node's
 * children on request. The four lookups all end in objectAt, which turns a null start or a failed
 * search into null, so results can be passed on to another lookup unchecked.
 */
#include "core/util/ScenePaths.h"

namespace city {
namespace {

engine::SceneObject* objectAt(const engine::Placement* from, const std::string& path) {
    if (!from) return nullptr;
    engine::Placement* found = from->find(path);
    return found ? &found->sceneObject() : nullptr;
}

}  // namespace

engine::SceneObject* ScenePaths::Child(const engine::SceneObject* go, const std::string& subnode) {
    return go ? objectAt(&go->placement(), subnode) : nullptr;
}

engine::SceneObject* ScenePaths::Child(const engine::Placement* go, const std::string& subnode) {
    return objectAt(go, subnode);
}

// A node without a parent gives null, as objectAt accepts a null start.
engine::SceneObject* ScenePaths::Peer(const engine::SceneObject* go, const std::string& subnode) {
    return go ? objectAt(go->placement().parent(), subnode) : nullptr;
}

engine::SceneObject* ScenePaths::Peer(const engine::Placement* go, const std::string& subnode) {
    return go ? objectAt(go->parent(), subnode) : nullptr;
}

void ScenePaths::ClearChild(engine::SceneObject* go) {
    if (!go) return;
    // Passes the direct children to destroy from last to first; `go` itself stays.
    const auto& children = go->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::destroy(**it);
}

}  // namespace city
