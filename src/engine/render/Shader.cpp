#include "engine/render/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

float brushRadius(const Material& material) {
    return material.hasProperty(kBrushRadius) ? material.getFloat(kBrushRadius)
                                              : kDefaultBrushRadius;
}

float aspectOf(const Texture* texture) {
    if (!texture || texture->height() <= 0) return 1.0f;
    return static_cast<float>(texture->width()) / texture->height();
}

// A soft round stamp: full strength inside half the radius, fading to nothing
// at the radius. Distances are measured in units of the target's height so
// the brush stays round on non-square masks. Red and alpha both take the
// stamp, so the painted texture also works as a mask.
glm::vec4 paintBrushShader(const ShaderInput& in) {
    glm::vec4 base = sampleTexture(in.texture, in.uv);
    if (!in.material) return base;
    const glm::vec4 centre = in.material->getVector(kBrushCentre);
    const float radius = brushRadius(*in.material);
    if (radius <= 0.0f) return base;
    const float dx = (in.uv.x - centre.x) * aspectOf(in.texture);
    const float dy = in.uv.y - centre.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float strength = 1.0f - glm::smoothstep(0.5f * radius, radius, distance);
    base.r = std::max(base.r, strength);
    base.a = std::max(base.a, strength);
    return base;
}

// The same stamp straight into the pixels under the brush's square; every
// other pixel would come out as it went in.
void paintBrushInPlace(const Material* material, Texture& target) {
    const int w = target.width(), h = target.height();
    if (!material || w <= 0 || h <= 0) return;
    const float radius = brushRadius(*material);
    if (radius <= 0.0f) return;
    const glm::vec4 centre = material->getVector(kBrushCentre);
    const float aspect = aspectOf(&target);
    // uv.x = (x + 0.5) / w, uv.y = 1 - (y + 0.5) / h; the stamp reaches `radius` in v units.
    const float cx = centre.x * w - 0.5f, cy = (1.0f - centre.y) * h - 0.5f;
    const float reachX = radius / aspect * w + 1.0f, reachY = radius * h + 1.0f;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - reachX)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + reachX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - reachY)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + reachY)));
    uint8_t* pixels = target.pixelsForWriting().data();
    const float inner = 0.5f * radius;
    const float radius2 = radius * radius, inner2 = inner * inner;
    for (int y = y0; y <= y1; ++y) {
        const float dy = 1.0f - (y + 0.5f) / h - centre.y;
        const float dy2 = dy * dy;
        if (dy2 >= radius2) continue;
        uint8_t* row = pixels + static_cast<size_t>(y) * w * 4;
        for (int x = x0; x <= x1; ++x) {
            const float dx = ((x + 0.5f) / w - centre.x) * aspect;
            const float distance2 = dx * dx + dy2;
            if (distance2 >= radius2) continue;
            uint8_t value = 255;
            if (distance2 > inner2) {
                const float strength = 1.0f - glm::smoothstep(inner, radius, std::sqrt(distance2));
                value = static_cast<uint8_t>(std::clamp(strength, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = std::max(p[0], value);
            p[3] = std::max(p[3], value);
        }
    }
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
    add({kPaintBrush, Shader::Blend::Opaque, paintBrushShader, paintBrushInPlace});
    add({kFullScreen, Shader::Blend::Opaque, fullScreenShader, {}, true});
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
