#pragma once

#include <glm/vec4.hpp>

namespace engine {

class Material;
class RenderTarget;
class Texture;

// Image-to-image drawing outside cameras.
class Graphics {
public:
    // Fills `destination` (none: the screen) from `source`, scaling to fit,
    // through the material's shader with `source` as its main texture, or a
    // plain copy without a material. Source and destination may be the same.
    static void blit(const Texture& source, RenderTarget* destination,
                     const Material* material = nullptr);
    // The part of a plain scaled blit of `source` onto `destination` that
    // shows source rows [sourceRowBegin, sourceRowEnd): lets a caller copy an
    // image band by band, each band while it is fresh, on any thread.
    static void blitRows(const Texture& source, RenderTarget& destination, int sourceRowBegin,
                         int sourceRowEnd);
    // Copies `rect` (x, y, width, height from the bottom-left corner) of the
    // active render target (none: the screen) into `texture` with its
    // bottom-left corner at (destX, destY); parts outside either are skipped.
    static void readPixels(Texture& texture, glm::ivec4 rect, int destX = 0, int destY = 0);
    // Clears the active render target (none: the screen).
    static void clear(bool clearDepth, bool clearColor, glm::vec4 color);
};

}  // namespace engine
