/*
 * Keeps a material's properties in one map per value type and hands new materials to the
 * AssetStore. The main colour lives twice, as its entry in colors_ and as color_, so each path
 * that writes one must write the other.
 */
#include "engine/assets/Material.h"

namespace engine {

Material::Material(std::string shader, std::string name)
    : Asset(std::move(name)), shader_(std::move(shader)) {}

Ref<Material> Material::create(std::string shader, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<Material>(std::move(shader), std::move(name)));
}

Ref<Material> Material::instantiate(const Material& source) {
    Ref<Material> copy = create(source.shader_, source.name());
    copy->copyPropertiesFromMaterial(source);
    return copy;
}

void Material::setColor(glm::vec4 color) {
    // Only the first call looks the entry up. The pointer stays good afterwards because std::map
    // does not move its nodes when others are inserted.
    if (!colorEntry_) colorEntry_ = &colors_[kColor];
    *colorEntry_ = color;
    color_ = color;
}

void Material::setColor(const std::string& property, glm::vec4 value) {
    glm::vec4& entry = colors_[property];
    entry = value;
    if (property != kColor) return;
    colorEntry_ = &entry;
    color_ = value;
}

glm::vec4 Material::getColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it != colors_.end() ? it->second : glm::vec4(1.0f);
}

glm::vec4 Material::getVector(const std::string& property) const {
    auto it = vectors_.find(property);
    return it != vectors_.end() ? it->second : glm::vec4(0.0f);
}

float Material::getFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it != floats_.end() ? it->second : 0.0f;
}

Ref<Texture> Material::getTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it != textures_.end() ? it->second : Ref<Texture>();
}

// A texture set to an empty Ref still counts, since its key stays in the map.
bool Material::hasProperty(const std::string& property) const {
    return colors_.count(property) || vectors_.count(property) || floats_.count(property) ||
           textures_.count(property);
}

void Material::copyPropertiesFromMaterial(const Material& other) {
    if (&other == this) return;
    drawOrder_ = other.drawOrder_;
    colors_ = other.colors_;
    auto main = colors_.find(kColor);
    // The pointer must lead into this material's own map: assigning colors_ may have dropped the
    // old node, and the other's pointer would write into the other's colour. Without a main colour
    // the cached value returns to white.
    colorEntry_ = main != colors_.end() ? &main->second : nullptr;
    color_ = colorEntry_ ? *colorEntry_ : glm::vec4(1.0f);
    vectors_ = other.vectors_;
    floats_ = other.floats_;
    textures_ = other.textures_;
}

}  // namespace engine
