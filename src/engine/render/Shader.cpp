#include "engine/render/Shader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/common.hpp>

#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"

namespace engine {
namespace {

// Shaders run per pixel: property names are made once, not per lookup.
const std::string kTex2 = "_Tex2";
const std::string kBrushCentre = "_UV";
const std::string kBrushRadius = "_Radius";
constexpr float kDefaultBrushRadius = 0.05f;

glm::vec4 copyShader(const ShaderInput& in) {
    return sampleTexture(in.texture, in.uv) * in.color;
}

// A soft round stamp: full strength inside half the radius, fading to nothing
// at the radius. Distances are measured in units of the target's height so
// the brush stays round on non-square masks.
glm::vec4 paintBrushShader(const ShaderInput& in) {
    glm::vec4 base = sampleTexture(in.texture, in.uv);
    if (!in.material) return base;
    const glm::vec4 centre = in.material->getVector(kBrushCentre);
    float radius = in.material->hasProperty(kBrushRadius) ? in.material->getFloat(kBrushRadius)
                                                          : kDefaultBrushRadius;
    if (radius <= 0.0f) return base;
    float aspect = 1.0f;
    if (in.texture && in.texture->height() > 0)
        aspect = static_cast<float>(in.texture->width()) / in.texture->height();
    const float dx = (in.uv.x - centre.x) * aspect;
    const float dy = in.uv.y - centre.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float strength = 1.0f - glm::smoothstep(0.5f * radius, radius, distance);
    base.r = std::max(base.r, strength);
    return base;
}

// The main texture with the second one laid over it by its own alpha.
glm::vec4 fullScreenShader(const ShaderInput& in) {
    glm::vec4 main = sampleTexture(in.texture, in.uv) * in.color;
    if (!in.material) return main;
    Ref<Texture> second = in.material->getTexture(kTex2);
    if (!second) return main;
    const glm::vec4 over = sampleTexture(second.get(), in.uv2);
    glm::vec4 out = glm::mix(main, over, over.a);
    out.a = std::max(main.a, over.a);
    return out;
}

}  // namespace

glm::vec4 sampleTexture(const Texture* texture, glm::vec2 uv) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return glm::vec4(1.0f);
    const int w = texture->width();
    const int h = texture->height();
    const int x = std::clamp(static_cast<int>(std::floor(uv.x * w)), 0, w - 1);
    const int y = std::clamp(static_cast<int>(std::floor((1.0f - uv.y) * h)), 0, h - 1);
    const uint8_t* p = texture->pixels().data() + (static_cast<size_t>(y) * w + x) * 4;
    constexpr float k = 1.0f / 255.0f;
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}

ShaderLibrary& ShaderLibrary::instance() {
    static ShaderLibrary library;
    return library;
}

ShaderLibrary::ShaderLibrary() {
    add({kDefault, Shader::Blend::Alpha, nullptr});
    default_ = shaders_.at(kDefault).get();
    add({kCopy, Shader::Blend::Opaque, copyShader});
    add({kPaintBrush, Shader::Blend::Opaque, paintBrushShader});
    add({kFullScreen, Shader::Blend::Opaque, fullScreenShader});
}

void ShaderLibrary::add(Shader shader) {
    std::string name = shader.name;
    auto& slot = shaders_[name];
    if (slot) {
        *slot = std::move(shader);  // keeps pointers handed out so far valid
    } else {
        slot = std::make_unique<Shader>(std::move(shader));
    }
}

const Shader& ShaderLibrary::find(std::string_view name) const {
    auto it = shaders_.find(std::string(name));
    return it == shaders_.end() ? *default_ : *it->second;
}

bool ShaderLibrary::has(std::string_view name) const {
    return shaders_.count(std::string(name)) > 0;
}

}  // namespace engine
