#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneDocument.h"

namespace engine {

class SceneObject;
class Placement;

// An object template (prefab) as an asset: a parsed document with one top
// object. Bundles hold these; instantiate() builds a live copy.
class ObjectTemplate : public Object {
public:
    ObjectTemplate() = default;
    explicit ObjectTemplate(SceneDocument document, std::string name = {});

    const SceneDocument& document() const { return document_; }

    // The new top object; nullptr when the template is empty.
    SceneObject* instantiate(Placement* parent = nullptr) const;
    SceneObject* instantiate(const glm::vec3& position, const glm::quat& rotation,
                             Placement* parent = nullptr) const;

private:
    SceneDocument document_;
};

// Clones a live object tree: components are created by registered type and
// their registered fields copied; references into the original tree point to
// the matching clones. Awake/onEnable run on the clone in tree order. A
// parent inside the original's own tree is refused (std::invalid_argument).
SceneObject& instantiate(const SceneObject& original, Placement* parent = nullptr,
                         bool worldPositionStays = false);

}  // namespace engine
