#pragma once

#include <algorithm>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/PixelTarget.h"
#include "engine/render/Shader.h"

namespace engine {

class Material;
class Texture;

// A vertex already placed on the target: pixels with y down, depth in
// [0, 1] (near to far), and 1/w so attributes interpolate correctly under
// perspective (1 for orthographic views).
struct RasterVertex {
    glm::vec2 position{0.0f};
    float depth = 0.0f;
    float invW = 1.0f;
    glm::vec2 uv{0.0f};
    glm::vec2 uv2{0.0f};
    glm::vec4 color{1.0f};
};

// How one draw colours its pixels.
struct DrawState {
    const Shader* shader = nullptr;  // the default textured program when null
    const Material* material = nullptr;
    const Texture* texture = nullptr;  // main texture; white when null
    glm::vec4 tint{1.0f};
    bool depthTest = false;
    bool depthWrite = false;
};

// Software rasteriser into RGBA8. Pixel centres sit at +0.5; a pixel is
// covered when its centre is inside (shared edges are owned by one side), so
// abutting quads never blend twice along their seam.
class Rasterizer {
public:
    // Draws only rows [rowBegin, rowEnd) of the target (all rows by
    // default), so bands of one image can be drawn on separate threads.
    explicit Rasterizer(PixelTarget target, int rowBegin = 0, int rowEnd = -1)
        : target_(target),
          rowBegin_(std::max(0, rowBegin)),
          rowEnd_(rowEnd < 0 ? target.height : std::min(rowEnd, target.height)) {}

    // Blends eight pixels at a time where the processor allows (on by
    // default there); returns whether it is on. Both ways give the same picture.
    static bool setWideBlending(bool on);

    const PixelTarget& target() const { return target_; }
    void clear(glm::vec4 color);
    void clearDepth();

    void drawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const DrawState& state);
    // Axis-aligned textured quad with the default program and nearest
    // sampling. `rect` is (x0, y0, x1, y1) on the target; `texels` the texture
    // pixels (left, top, right, bottom) shown at those edges, reversed for flips.
    void drawSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels, glm::vec4 tint);

    // The same pixels as drawSpriteRect, shorter for a sprite several rows of
    // which read each texel row: when its texels are one colour every row
    // blends one flat row, and when they are opaque (`opaque`: the texture's
    // alpha, known on the caller's thread) with an opaque tint, a row that
    // reads the same texel row as the row above is a copy of it.
    void drawMagnifiedSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels,
                                 glm::vec4 tint, bool opaque);

    // The pixels those calls may touch on a target of `width` x `height`, as
    // (x0, y0, x1, y1) with the ends excluded; empty when they draw nothing,
    // none when a corner is not a finite number of pixels.
    static std::optional<glm::ivec4> spriteSpan(glm::vec4 rect, int width, int height);
    static std::optional<glm::ivec4> triangleSpan(glm::vec2 a, glm::vec2 b, glm::vec2 c, int width,
                                                  int height);
    // The byte a colour channel is drawn with.
    static uint8_t channelByte(float value);

private:
    void shadePixel(int x, int y, const ShaderInput& in, const DrawState& state, float depth);

    PixelTarget target_;
    int rowBegin_;
    int rowEnd_;
};

}  // namespace engine
