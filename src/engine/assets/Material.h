#pragma once

#include "engine/assets/AssetStore.h"
#include "engine/assets/Texture.h"

#include <glm/vec4.hpp>

#include <map>
#include <optional>
#include <string>

namespace engine {

// A shader name with named properties. Copies are independent: changing one
// never shows through another.
class Material : public Asset {
public:
    static constexpr const char* kColor = "_Color";
    static constexpr const char* kMainTexture = "_MainTex";
    static constexpr int kDefaultRenderQueue = 2000;

    explicit Material(std::string shader, std::string name = {});
    static Ref<Material> create(std::string shader, std::string name = {});
    // A new material with the source's shader, name and every property.
    static Ref<Material> instantiate(const Material& source);

    const std::string& shader() const { return shader_; }
    void setShader(std::string shader) { shader_ = std::move(shader); }
    int drawOrder() const { return drawOrder_; }
    void setDrawOrder(int queue) { drawOrder_ = queue; }

    // The main colour (the "_Color" property); white until set.
    glm::vec4 color() const { return color_; }
    void setColor(glm::vec4 color);
    Ref<Texture> texture() const { return getTexture(kMainTexture); }
    void setTexture(Ref<Texture> texture) { setTexture(kMainTexture, std::move(texture)); }

    void setColor(const std::string& property, glm::vec4 value);
    glm::vec4 getColor(const std::string& property) const;
    void setVector(const std::string& property, glm::vec4 value) { vectors_[property] = value; }
    glm::vec4 getVector(const std::string& property) const;
    void setFloat(const std::string& property, float value) { floats_[property] = value; }
    float getFloat(const std::string& property) const;
    void setTexture(const std::string& property, Ref<Texture> texture) {
        textures_[property] = texture;
    }
    Ref<Texture> getTexture(const std::string& property) const;
    bool hasProperty(const std::string& property) const;

    // Takes every property and the render queue of `other`; keeps this shader.
    void copyPropertiesFromMaterial(const Material& other);

    const std::map<std::string, glm::vec4>& colors() const { return colors_; }
    const std::map<std::string, glm::vec4>& vectors() const { return vectors_; }
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Ref<Texture>>& textures() const { return textures_; }

private:
    std::string shader_;
    int drawOrder_ = kDefaultRenderQueue;
    std::map<std::string, glm::vec4> colors_;
    std::map<std::string, glm::vec4> vectors_;
    std::map<std::string, float> floats_;
    std::map<std::string, Ref<Texture>> textures_;
    // The main colour kept beside its entry in colors_ (null until it has
    // one): fades set it on every frame and renderers read it on every draw.
    glm::vec4 color_{1.0f};
    glm::vec4* colorEntry_ = nullptr;
};

}  // namespace engine
