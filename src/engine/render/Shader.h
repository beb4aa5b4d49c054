#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Material;
class Texture;

// What a shader sees at one pixel: interpolated attributes, the material and
// the main texture of the draw (the sprite's or the blit source).
struct ShaderInput {
    glm::vec2 uv{0.0f};
    glm::vec2 uv2{0.0f};
    glm::vec4 color{1.0f};  // vertex colour times the renderer's tint
    const Material* material = nullptr;
    const Texture* texture = nullptr;
};

// A pixel program written in C++, chosen by a material's shader name.
struct Shader {
    enum class Blend { Opaque, Alpha };

    std::string name;
    Blend blend = Blend::Alpha;
    // Colour in [0, 1]. Empty for the built-in textured, tinted program,
    // which the rasteriser runs in its own fast loops.
    std::function<glm::vec4(const ShaderInput&)> shade;
    // For shaders that read only the pixel they write: draws a blit of a
    // target onto itself in place, touching only the pixels it changes.
    std::function<void(const Material*, Texture&)> inPlace;
    // Mesh vertices are view coordinates (-1 to 1 across the target, y up),
    // drawn without the object or camera transform and without depth: a quad
    // from (-1, -1) to (1, 1) fills the view whatever the camera.
    bool viewSpace = false;
};

// Nearest-texel read at a UV (v up, rows stored top to bottom), in [0, 1];
// wraps by clamping; white without a texture.
glm::vec4 sampleTexture(const Texture* texture, glm::vec2 uv);

// Shaders by name. Unknown names draw with the default textured program,
// so materials from bundles with shaders we do not model still show.
class ShaderLibrary {
public:
    static constexpr const char* kDefault = "Sprites/Default";
    static constexpr const char* kCopy = "copy";
    static constexpr const char* kPaintBrush = "brush/Unlit_PaintBrush";
    static constexpr const char* kFullScreen = "Game/FullScreen";

    static ShaderLibrary& instance();

    void add(Shader shader);
    // The named shader, or the default one.
    const Shader& find(std::string_view name) const;
    bool has(std::string_view name) const;
    const Shader& defaultShader() const { return *default_; }

private:
    ShaderLibrary();
    std::unordered_map<std::string, std::unique_ptr<Shader>> shaders_;
    const Shader* default_ = nullptr;
};

}  // namespace engine
