#pragma once

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class Scene;
class Placement;

struct ComponentDesc {
    std::string type;
    // Field name -> JSON value. Object references are {"ref": "path"} (path
    // from the document's top objects, e.g. "Car/Wheel"; optional
    // "component": type), asset references are {"asset": "bundle@name",
    // "type": "Texture"}.
    nlohmann::json fields = nlohmann::json::object();
};

struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // Euler degrees
    glm::vec3 scale{1.0f};
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

// World placement for the first top object of an instantiation.
struct SpawnPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A scene or object template: a list of top objects, each a tree.
//   {"objects": [{"name": "GameManager", "tag": "...", "layer": 0,
//                 "active": true, "position": [x,y,z], "rotation": [x,y,z],
//                 "scale": [x,y,z], "components": [{"type": "T", "fields": {}}],
//                 "children": [...]}]}
class SceneDocument {
public:
    // Throws DocumentError with a readable message on malformed input.
    static SceneDocument parse(std::string_view text);
    static SceneDocument fromJson(const nlohmann::json& json);
    static SceneDocument load(const std::filesystem::path& file);

    const std::vector<ObjectDesc>& objects() const { return objects_; }
    std::vector<ObjectDesc>& objects() { return objects_; }
    nlohmann::json toJson() const;

    // Builds the objects (under `parent`, else as roots of the current
    // runtime's scene), sets fields, resolves references to the new objects and
    // assets, then runs awake/onEnable in tree order. Returns the top objects.
    std::vector<SceneObject*> instantiate(
        Placement* parent = nullptr,
        const std::optional<SpawnPose>& placement = std::nullopt) const;

private:
    std::vector<ObjectDesc> objects_;
};

}  // namespace engine
