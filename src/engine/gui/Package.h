#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/gui/PackageItem.h"

namespace engine::gui {

class Element;
class Group;

// A package's description or its bundles could not be used.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A UI package: the description (the text asset "package" of the description
// bundle: a JSON object with "name" and "items") and the bundle its
// textures, sprites and sounds load from (the description bundle itself when
// there is no resource bundle).
//   {"name": "Main", "items": [
//     {"id": "bg", "type": "image", "asset": "bg"},
//     {"id": "star", "type": "sprite", "asset": "star"},
//     {"id": "click", "type": "sound", "asset": "click"},
//     {"id": "Panel", "type": "component", "size": [200, 100], "children": [
//       {"kind": "image", "name": "bg", "item": "bg", "size": [200, 100]},
//       {"kind": "button", "name": "ok", "title": "OK", "position": [10, 10]},
//       {"kind": "component", "name": "inner", "item": "OtherComponent"}]}]}
// Child kinds: group, image, loader, button, label, list, text, richtext,
// input, graph (an empty one, for a scene object), component; common keys: name, position, size,
// pivot, scale, rotation, alpha, visible, touchable, tag; a group's "mask" names one of its
// children ("reversed": true). Text kinds take "text", "fontSize", "color"
// ("#rrggbb"), "align" (left, center, right), "autoSize" (none, both, height),
// "singleLine"; inputs also "maxLength" and "password"; labels and buttons
// take "title", "titleColor", "titleSize" and "icon".
// A component with "extension": "button" (or "label") is one as a whole,
// with "title", "titleColor", "titleSize", "icon" and "sound" as a button
// child has them.
class Package {
public:
    static constexpr const char* kDescriptionAsset = "package";
    static constexpr int kMaxDepth = 32;

    // Throws PackageError naming what is wrong.
    Package(Ref<AssetBundle> description, Ref<AssetBundle> resources);

    const std::string& name() const { return name_; }
    const PackageItem* item(const std::string& id) const;
    std::vector<std::string> itemIds() const;

    // A new element from a component or picture item, kept by the stage until
    // added somewhere; throws PackageError for an unknown item.
    Element& createObject(const std::string& id);
    // The item's asset: Texture for images, Sprite for sprites, SoundClip for
    // sounds; null for components and unknown items.
    Ref<Object> asset(const std::string& id);
    // A picture item's counted texture and the texels it shows; null otherwise.
    std::shared_ptr<SharedTexture> texture(const std::string& id, glm::vec4& texels);

    Ref<AssetBundle> descriptionBundle() const { return description_; }
    Ref<AssetBundle> resourceBundle() const { return resources_; }

private:
    void readItems(const nlohmann::json& root);
    bool loadAsset(PackageItem& item);
    Element& build(const nlohmann::json& node, int depth);
    void configure(Element& made, const std::string& kind, const nlohmann::json& node, int depth);
    void buildChildren(Group& group, const nlohmann::json& node, int depth);
    Element& buildComponent(const PackageItem& item, int depth);
    Group& makeComponentRoot(const PackageItem& item) const;

    std::string name_;
    Ref<AssetBundle> description_;
    Ref<AssetBundle> resources_;
    std::map<std::string, PackageItem> items_;
    std::vector<std::string> order_;
};

}  // namespace engine::gui
