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

bool Material::hasProperty(const std::string& property) const {
    return colors_.count(property) || vectors_.count(property) || floats_.count(property) ||
           textures_.count(property);
}

void Material::copyPropertiesFromMaterial(const Material& other) {
    if (&other == this) return;
    drawOrder_ = other.drawOrder_;
    colors_ = other.colors_;
    vectors_ = other.vectors_;
    floats_ = other.floats_;
    textures_ = other.textures_;
}

}  // namespace engine
