#pragma once

#include <array>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class Material;
class Mesh;
struct Shader;
class Sprite;
class Texture;

// One camera's drawing session: projects world geometry through the camera
// onto an image of `width` x `height` pixels and records it in a draw list.
// Renderers draw through it.
class RenderContext {
public:
    RenderContext(const Camera& camera, DrawList& list, int width, int height);

    const Camera& camera() const { return camera_; }
    const glm::mat4& worldToCamera() const { return worldToCamera_; }
    DrawList& drawList() { return list_; }

    void drawSprite(const glm::mat4& localToWorld, const Sprite& sprite, glm::vec4 color,
                    bool flipX, bool flipY, const Material* material);
    void drawMesh(const glm::mat4& localToWorld, const Mesh& mesh, const Material* material);
    // A textured quad in world space (particles): corners bottom-left,
    // top-left, top-right, bottom-right, with their UVs.
    void drawQuad(const std::array<glm::vec3, 4>& corners, const std::array<glm::vec2, 4>& uv,
                  glm::vec4 color, const Texture* texture, const Material* material);

private:
    struct ViewVertex {
        glm::vec3 position;  // camera axes, +z forward
        glm::vec2 uv{0.0f};
        glm::vec2 uv2{0.0f};
        glm::vec4 color{1.0f};
    };

    DrawState stateFor(const Material* material, const Texture* texture, glm::vec4 tint,
                       bool solid) const;
    const Shader& shaderNamed(const std::string& name) const;
    RasterVertex project(const ViewVertex& v) const;
    void drawViewSpaceMesh(const Mesh& mesh, const DrawState& state);
    glm::vec2 toPixels(const glm::vec3& view) const;
    void drawViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                          const DrawState& state);
    bool drawSpriteFast(const std::array<glm::vec3, 4>& view, const Sprite& sprite, glm::vec4 tint,
                        bool flipX, bool flipY, const DrawState& state);

    const Camera& camera_;
    DrawList& list_;
    glm::mat4 worldToCamera_;
    bool orthographic_;
    float halfHeight_;  // world units at distance 1 (perspective) or in all (orthographic)
    float aspect_;
    float near_, far_;
    float width_, height_;
    mutable const Shader* lastShader_ = nullptr;
    mutable std::string lastShaderName_;
};

}  // namespace engine
