#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/assets/Material.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

RenderTexture& resolve(RenderTexture* texture) {
    return texture ? *texture : RenderSystem::current().screen();
}

}  // namespace

void Graphics::blit(const Texture& source, RenderTexture* destination, const Material* material) {
    RenderTexture& dst = resolve(destination);
    const int w = dst.width(), h = dst.height();
    if (w <= 0 || h <= 0) return;
    if (!material && source.width() == w && source.height() == h) {
        if (&source != &dst)
            std::memcpy(dst.pixelsForWriting().data(), source.pixels().data(),
                        source.pixels().size());
        return;
    }
    // Reading and writing one image: read from a snapshot.
    std::optional<Texture> snapshot;
    if (&source == &dst) snapshot.emplace(source.image());
    const Texture& src = snapshot ? *snapshot : source;

    const Shader& shader = material ? ShaderLibrary::instance().find(material->shader())
                                    : ShaderLibrary::instance().find(ShaderLibrary::kCopy);
    ShaderInput in;
    in.material = material;
    in.mainTexture = &src;
    in.color =
        material && material->hasProperty(Material::kColor) ? material->color() : glm::vec4(1.0f);
    uint8_t* out = dst.pixelsForWriting().data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            in.uv = {(x + 0.5f) / w, 1.0f - (y + 0.5f) / h};
            in.uv2 = in.uv;
            const glm::vec4 c =
                shader.shade ? shader.shade(in) : sampleTexture(&src, in.uv) * in.color;
            uint8_t* d = out + (static_cast<size_t>(y) * w + x) * 4;
            const float a = shader.blend == Shader::Blend::Alpha ? c.a : 1.0f;
            for (int k = 0; k < 3; ++k)
                d[k] = toByte(c[k] * a + d[k] / 255.0f * (1.0f - a));
            d[3] =
                toByte(shader.blend == Shader::Blend::Alpha ? a + d[3] / 255.0f * (1.0f - a) : c.a);
        }
    }
}

void Graphics::readPixels(Texture& texture, glm::ivec4 rect, int destX, int destY) {
    RenderTexture& src = resolve(RenderTexture::active().get());
    const int sw = src.width(), sh = src.height();
    const int tw = texture.width(), th = texture.height();
    const uint8_t* in = src.pixels().data();
    uint8_t* out = texture.pixelsForWriting().data();
    for (int j = 0; j < rect.w; ++j) {
        const int sy = rect.y + j, ty = destY + j;  // from the bottom
        if (sy < 0 || sy >= sh || ty < 0 || ty >= th) continue;
        for (int i = 0; i < rect.z; ++i) {
            const int sx = rect.x + i, tx = destX + i;
            if (sx < 0 || sx >= sw || tx < 0 || tx >= tw) continue;
            std::memcpy(out + (static_cast<size_t>(th - 1 - ty) * tw + tx) * 4,
                        in + (static_cast<size_t>(sh - 1 - sy) * sw + sx) * 4, 4);
        }
    }
}

void Graphics::clear(bool clearDepth, bool clearColor, glm::vec4 color) {
    RenderTexture& target = resolve(RenderTexture::active().get());
    std::vector<float>* depth = target.depthBits() > 0 ? &target.depthBuffer() : nullptr;
    Rasterizer rasterizer(PixelTarget::of(target, depth));
    if (clearColor) rasterizer.clear(color);
    if (clearDepth && depth) {
        rasterizer.clearDepth();
        target.setDepthWritten(false);
    }
}

}  // namespace engine
