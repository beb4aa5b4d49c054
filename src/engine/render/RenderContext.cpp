/*
 * Turns sprites, meshes and quads into pixel-space triangles or sprite rectangles and hands them
 * to a draw list. Each draw first settles its colouring in stateFor, then moves its corners into
 * view space, where z grows away from the camera. From there drawViewTriangle clips to the near
 * and far planes before project divides by z. Two routes skip that path: upright sprites under an
 * orthographic camera go out as rectangles, and meshes whose shader is marked viewSpace are placed
 * directly on the target.
 */
#include "engine/render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SpriteDrawable.h"

namespace engine {
namespace {

// Materials with a draw order of this value or more get no depth test or write, even on meshes.
constexpr int kTransparentQueueStart = 2500;
// Measured in target pixels, so rounding in the matrices does not push an upright sprite off the
// rectangle route.
constexpr float kAlignEpsilon = 1e-3f;

// Blending linearly is right only before the perspective divide, which is why clipping works on
// view-space vertices.
template <class V>
V lerpVertex(const V& a, const V& b, float t) {
    V out;
    out.position = glm::mix(a.position, b.position, t);
    out.uv = glm::mix(a.uv, b.uv, t);
    out.uv2 = glm::mix(a.uv2, b.uv2, t);
    out.color = glm::mix(a.color, b.color, t);
    return out;
}

// Keeps the part of the polygon with sign * (z - plane) >= 0.
template <class V>
void clipAgainst(std::vector<V>& poly, float plane, float sign, std::vector<V>& scratch) {
    // Walks the edges in order, keeping inside corners and adding a point wherever an edge crosses
    // the plane, so the winding is preserved. An empty polygon stays empty.
    scratch.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const V& a = poly[i];
        const V& b = poly[(i + 1) % poly.size()];
        const float da = sign * (a.position.z - plane);
        const float db = sign * (b.position.z - plane);
        if (da >= 0.0f) scratch.push_back(a);
        // The two sides differ here, so da - db cannot be zero. With the near plane at 1, an edge
        // from z = 0 to z = 4 gives da = -1, db = 3 and t = 0.25, which lands on z = 1.
        if ((da >= 0.0f) != (db >= 0.0f)) scratch.push_back(lerpVertex(a, b, da / (da - db)));
    }
    poly.swap(scratch);
}

}  // namespace

// Camera values are copied once, so later camera changes do not affect the projection of this
// context. halfHeight_ is half the visible height: the orthographic size itself, or the height at
// distance 1 in perspective, which is 1 for a 90 degree field of view.
RenderContext::RenderContext(const Camera& camera, DrawList& list, int width, int height)
    : camera_(camera),
      list_(list),
      worldToCamera_(camera.worldToCameraMatrix()),
      orthographic_(camera.orthographic()),
      halfHeight_(camera.orthographic() ? camera.orthographicSize()
                                        : std::tan(glm::radians(camera.fieldOfView()) * 0.5f)),
      aspect_(camera.aspect()),
      near_(camera.near()),
      far_(camera.far()),
      width_(static_cast<float>(width)),
      height_(static_cast<float>(height)) {}

const Shader& RenderContext::shaderNamed(const std::string& name) const {
    // Runs of draws mostly share one shader: the library is asked on a change.
    if (!lastShader_ || name != lastShaderName_) {
        // The pointer outlives this call, so the library's entry must stay in place while the
        // context is used. Writing the cache from a const method also means one context must not
        // be shared by threads drawing at once.
        lastShader_ = &ShaderLibrary::instance().find(name);
        lastShaderName_ = name;
    }
    return *lastShader_;
}

// Expects a non-zero z in perspective. With an orthographic size of 5, aspect 2 and a 200 x 100
// target, (5, 2.5) becomes nx = ny = 0.5 and lands on pixel (150, 25); y is flipped because rows
// count downwards.
glm::vec2 RenderContext::toPixels(const glm::vec3& v) const {
    const float scale = orthographic_ ? 1.0f : 1.0f / v.z;
    const float nx = v.x * scale / (halfHeight_ * aspect_);
    const float ny = v.y * scale / halfHeight_;
    return {(nx * 0.5f + 0.5f) * width_, (0.5f - ny * 0.5f) * height_};
}

RasterVertex RenderContext::project(const ViewVertex& v) const {
    RasterVertex out;
    out.position = toPixels(v.position);
    // Depth is linear in view z: with near 1 and far 11, z = 6 gives 0.5.
    out.depth = (v.position.z - near_) / (far_ - near_);
    out.invW = orthographic_ ? 1.0f : 1.0f / v.position.z;
    out.uv = v.uv;
    out.uv2 = v.uv2;
    out.color = v.color;
    return out;
}

// An explicit texture wins over the material's own. The material colour is multiplied into the
// tint here, so callers leave their vertex colours white or as the mesh supplies them.
DrawState RenderContext::stateFor(const Material* material, const Texture* texture, glm::vec4 tint,
                                  bool solid) const {
    DrawState state;
    state.material = material;
    state.texture = texture;
    state.tint = tint;
    if (material) {
        state.shader = &shaderNamed(material->shader());
        state.tint *= material->color();
        if (!state.texture) {
            Ref<Texture> main = material->texture();
            state.texture = main.get();
        }
        solid = solid && material->drawOrder() < kTransparentQueueStart;
    }
    state.depthTest = solid;
    state.depthWrite = solid;
    return state;
}

void RenderContext::drawViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                                     const DrawState& state) {
    // The buffers keep their capacity between triangles, and each thread has its own pair.
    thread_local std::vector<ViewVertex> poly, scratch;
    const float zMin = std::min({a.position.z, b.position.z, c.position.z});
    const float zMax = std::max({a.position.z, b.position.z, c.position.z});
    if (zMax < near_ || zMin > far_) return;
    poly.assign({a, b, c});
    // Clipping to the near plane must come before project, which divides by z in perspective.
    if (zMin < near_) clipAgainst(poly, near_, 1.0f, scratch);
    if (zMax > far_) clipAgainst(poly, far_, -1.0f, scratch);
    if (poly.size() < 3) return;
    const RasterVertex first = project(poly[0]);
    RasterVertex previous = project(poly[1]);
    // Clipping a triangle leaves a convex polygon, so a fan from its first corner covers it. One
    // corner cut off by a single plane leaves four corners, drawn as two triangles.
    for (size_t i = 2; i < poly.size(); ++i) {
        const RasterVertex next = project(poly[i]);
        list_.drawTriangle(first, previous, next, state);
        previous = next;
    }
}

// Returns true when the sprite needs no further work, even if nothing was drawn, and false when
// the caller must draw it as triangles. Corners come in the order bottom left, top left, top
// right, bottom right.
bool RenderContext::drawSpriteFast(const std::array<glm::vec3, 4>& v, const Sprite& sprite,
                                   glm::vec4 tint, bool flipX, bool flipY, const DrawState& state) {
    // A rectangle draw carries no shader, so a program with its own shade function has to take the
    // triangle route.
    if (!orthographic_ || (state.shader && state.shader->shade)) return false;
    const glm::vec2 bl = toPixels(v[0]), tl = toPixels(v[1]), tr = toPixels(v[2]),
                    br = toPixels(v[3]);
    const bool aligned =
        std::abs(bl.x - tl.x) < kAlignEpsilon && std::abs(tr.x - br.x) < kAlignEpsilon &&
        std::abs(tl.y - tr.y) < kAlignEpsilon && std::abs(bl.y - br.y) < kAlignEpsilon;
    if (!aligned) return false;
    const float z = v[0].z;
    if (z < near_ || z > far_) return true;  // handled: outside the view
    const glm::vec4 rect = sprite.rect();
    float left = rect.x, right = rect.x + rect.z, top = rect.y, bottom = rect.y + rect.w;
    // Flips exchange the texel edges and leave the target rectangle alone.
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    list_.drawSpriteRect({tl.x, tl.y, br.x, br.y}, *state.texture, {left, top, right, bottom},
                         tint);
    return true;
}

void RenderContext::drawSprite(const glm::mat4& localToWorld, const Sprite& sprite, glm::vec4 color,
                               bool flipX, bool flipY, const Material* material) {
    const Texture* texture = sprite.texture().get();
    if (!texture) return;
    const DrawState state = stateFor(material, texture, color, false);
    const glm::vec4 rect = sprite.rect();
    const glm::vec2 pivot = sprite.pivot();
    const float ppu = SpriteDrawable::kPixelsPerUnit;
    const float w = rect.z / ppu, h = rect.w / ppu;
    // The pivot is a fraction of the sprite's size, with y counted from the top edge: pivot.y = 0
    // puts the top at the local origin and 0.5 centres it.
    const float x0 = -pivot.x * w, x1 = x0 + w;
    const float y1 = pivot.y * h, y0 = y1 - h;
    const glm::mat4 toView = worldToCamera_ * localToWorld;
    const std::array<glm::vec3, 4> view = {
        glm::vec3(toView * glm::vec4(x0, y0, 0, 1)), glm::vec3(toView * glm::vec4(x0, y1, 0, 1)),
        glm::vec3(toView * glm::vec4(x1, y1, 0, 1)), glm::vec3(toView * glm::vec4(x1, y0, 0, 1))};
    // state.tint already includes the material colour, so the fast route matches the tint of the
    // triangles below.
    if (drawSpriteFast(view, sprite, state.tint, flipX, flipY, state)) return;

    const float tw = static_cast<float>(texture->width()),
                th = static_cast<float>(texture->height());
    float u0 = rect.x / tw, u1 = (rect.x + rect.z) / tw;
    // Sprite rectangles count rows from the top while v grows upwards. On a texture 64 high, a
    // rectangle at y = 16 with height 32 gives vTop = 0.75 and vBottom = 0.25.
    float vTop = 1.0f - rect.y / th, vBottom = 1.0f - (rect.y + rect.w) / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(vTop, vBottom);
    const std::array<glm::vec2, 4> uv = {glm::vec2(u0, vBottom), glm::vec2(u0, vTop),
                                         glm::vec2(u1, vTop), glm::vec2(u1, vBottom)};
    ViewVertex q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = {view[i], uv[i], uv[i], glm::vec4(1.0f)};
    drawViewTriangle(q[0], q[1], q[2], state);
    drawViewTriangle(q[2], q[3], q[0], state);
}

void RenderContext::drawMesh(const glm::mat4& localToWorld, const Mesh& mesh,
                             const Material* material) {
    if (!mesh.isValid()) return;
    DrawState state = stateFor(material, nullptr, glm::vec4(1.0f), true);
    if (state.shader && state.shader->viewSpace) {
        // Overrides what stateFor chose, so these meshes neither hide behind earlier draws nor
        // block later ones.
        state.depthTest = state.depthWrite = false;
        drawViewSpaceMesh(mesh, state);
        return;
    }
    const glm::mat4 toView = worldToCamera_ * localToWorld;
    auto vertex = [&](int32_t i) {
        ViewVertex v;
        v.position = glm::vec3(toView * glm::vec4(mesh.vertices[i], 1.0f));
        // Attribute arrays may be shorter than the vertex array or empty; vertices past their end
        // keep the defaults of ViewVertex.
        if (static_cast<size_t>(i) < mesh.uv.size()) v.uv = mesh.uv[i];
        if (static_cast<size_t>(i) < mesh.uv2.size()) v.uv2 = mesh.uv2[i];
        if (static_cast<size_t>(i) < mesh.colors.size()) v.color = mesh.colors[i];
        return v;
    };
    // Leftover indices that do not fill a triangle are ignored.
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        drawViewTriangle(vertex(mesh.triangles[t]), vertex(mesh.triangles[t + 1]),
                         vertex(mesh.triangles[t + 2]), state);
}

// Vertex x and y from -1 to 1 span the whole target, so (-1, 1) maps to pixel (0, 0). Neither the
// camera nor the object's transform takes part, and nothing is clipped by depth.
void RenderContext::drawViewSpaceMesh(const Mesh& mesh, const DrawState& state) {
    auto vertex = [&](int32_t i) {
        RasterVertex v;
        const glm::vec3 p = mesh.vertices[i];
        v.position = {(p.x * 0.5f + 0.5f) * width_, (0.5f - p.y * 0.5f) * height_};
        v.depth = 1.0f;
        v.invW = 1.0f;
        if (static_cast<size_t>(i) < mesh.uv.size()) v.uv = mesh.uv[i];
        if (static_cast<size_t>(i) < mesh.uv2.size()) v.uv2 = mesh.uv2[i];
        if (static_cast<size_t>(i) < mesh.colors.size()) v.color = mesh.colors[i];
        return v;
    };
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        list_.drawTriangle(vertex(mesh.triangles[t]), vertex(mesh.triangles[t + 1]),
                           vertex(mesh.triangles[t + 2]), state);
}

// Corners are in world space and must run around the outline, since the two triangles share the
// diagonal from corner 0 to corner 2. Depth is neither tested nor written, so the order of calls
// decides what ends up on top.
void RenderContext::drawQuad(const std::array<glm::vec3, 4>& corners,
                             const std::array<glm::vec2, 4>& uv, glm::vec4 color,
                             const Texture* texture, const Material* material) {
    const DrawState state = stateFor(material, texture, color, false);
    ViewVertex q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = {glm::vec3(worldToCamera_ * glm::vec4(corners[i], 1.0f)), uv[i], uv[i],
                glm::vec4(1.0f)};
    drawViewTriangle(q[0], q[1], q[2], state);
    drawViewTriangle(q[2], q[3], q[0], state);
}

}  // namespace engine
