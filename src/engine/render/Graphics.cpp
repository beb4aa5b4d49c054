/*
 * Copies, scales, shades, reads back and clears images held in memory as RGBA8 rows, top row
 * first. A plain blit between two images is a memcpy when the sizes match and a nearest-texel
 * scaling otherwise, split into row jobs for the render threads. With a material, or when an image
 * is drawn onto itself, each pixel goes through a shader instead. blitRows shares the scaling
 * code, so a picture copied band by band matches one copied whole. A null target stands for the
 * current screen.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/assets/Material.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

RenderTarget& resolve(RenderTarget* texture) {
    return texture ? *texture : RenderSystem::current().screen();
}

// Each texel of a row twice, into `copies` rows `stride` texels apart: the
// half-resolution upscale. The rows go straight to memory when aligned, as
// the screen is only written here, not read.
void doubleRows(const uint32_t* from, uint32_t* to, int count, int copies, size_t stride) {
    int x = 0;
#if defined(__SSE2__)
    // Streaming stores fault on addresses that are not multiples of 16 bytes. A stride of a
    // multiple of 4 texels keeps every further copy aligned once the first one is.
    if (reinterpret_cast<uintptr_t>(to) % 16 == 0 && stride % 4 == 0) {
        for (; x + 4 <= count; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i low = _mm_unpacklo_epi32(four, four);
            const __m128i high = _mm_unpackhi_epi32(four, four);
            for (int r = 0; r < copies; ++r) {
                auto* row = reinterpret_cast<__m128i*>(to + r * stride + 2 * x);
                _mm_stream_si128(row, low);
                _mm_stream_si128(row + 1, high);
            }
        }
        // Streamed stores are weakly ordered; the fence puts them ahead of whatever this thread
        // stores next, such as a signal that its rows are done.
        _mm_sfence();
    }
#endif
    // Finishes the last count % 4 texels, or the whole row when the vector loop could not run.
    for (; x < count; ++x)
        for (int r = 0; r < copies; ++r)
            to[r * stride + 2 * x] = to[r * stride + 2 * x + 1] = from[x];
}

// Source row shown on destination row `y` of a nearest-texel scaling.
int sourceRowOf(int y, int sh, int h) {
    // Samples at the row's centre: with 3 source rows on 7, row 4 gives 4.5 * 3 / 7 = 1.93, so
    // source row 1.
    return std::min(sh - 1, static_cast<int>((y + 0.5) * sh / h));
}

// First destination row showing source row `row` or a later one.
int firstRowShowing(int row, int sh, int h) {
    // Source rows past the end map to h, so a band that ends at sh reaches the last destination
    // row.
    if (row >= sh) return h;
    // The division is just a first guess, and the loops then settle it against sourceRowOf itself.
    // With 3 rows scaled to 7, source row 2 starts from 4, which still shows row 1, and moves on
    // to 5.
    int y = std::clamp(static_cast<int>(static_cast<double>(row) * h / sh), 0, h);
    while (y > 0 && sourceRowOf(y - 1, sh, h) >= row)
        --y;
    while (y < h && sourceRowOf(y, sh, h) < row)
        ++y;
    return y;
}

// Destination rows [begin, end) of a nearest-texel scaling of `src` onto
// `dst`; `columns` maps destination to source columns.
void scaleRows(const Texture& src, RenderTarget& dst, const std::vector<int>& columns, int begin,
               int end) {
    const int sw = src.width(), sh = src.height(), w = dst.width(), h = dst.height();
    const auto* in = reinterpret_cast<const uint32_t*>(src.pixels().data());
    auto* out = reinterpret_cast<uint32_t*>(dst.pixelsForWriting().data());
    const bool doubled = w == 2 * sw;
    for (int y = begin; y < end;) {
        const int sy = sourceRowOf(y, sh, h);
        // Upscaled rows repeat: every row of the run shows source row sy.
        int run = 1;
        // A run stops at `end` even if the next row shows the same source row, so a job never
        // writes into its neighbour's rows.
        while (y + run < end && sourceRowOf(y + run, sh, h) == sy)
            ++run;
        const uint32_t* from = in + static_cast<size_t>(sy) * sw;
        uint32_t* to = out + static_cast<size_t>(y) * w;
        if (doubled) {
            doubleRows(from, to, sw, run, static_cast<size_t>(w));
        } else {
            // Picks the texels once for the first row of the run; the other rows are copies of it.
            for (int x = 0; x < w; ++x)
                to[x] = from[columns[x]];
            for (int r = 1; r < run; ++r)
                std::memcpy(to + static_cast<size_t>(r) * w, to, static_cast<size_t>(w) * 4);
        }
        y += run;
    }
}

// The table stays empty under the same width test that scaleRows uses to choose doubleRows; the
// two tests must agree, or scaleRows would index an empty table.
std::vector<int> columnsOf(const Texture& src, const RenderTarget& dst) {
    const int sw = src.width(), w = dst.width();
    std::vector<int> columns;
    if (w == 2 * sw) return columns;  // doubled rows need no table
    columns.resize(w);
    for (int x = 0; x < w; ++x)
        columns[x] = std::min(sw - 1, static_cast<int>((x + 0.5) * sw / w));
    return columns;
}

// Nearest-texel scaling of one image onto another of a different size, rows
// shared out among the render threads.
void scaledCopy(const Texture& src, RenderTarget& dst) {
    constexpr int kRowsPerJob = 64;
    const int h = dst.height();
    if (src.width() <= 0 || src.height() <= 0) return;
    const std::vector<int> columns = columnsOf(src, dst);
    const auto rows = [&](int job) {
        scaleRows(src, dst, columns, job * kRowsPerJob, std::min(h, (job + 1) * kRowsPerJob));
    };
    // Rounds up so a partial block gets its own job: 130 rows make 3 jobs, the last one covering
    // rows 128 to 130.
    const int jobs = (h + kRowsPerJob - 1) / kRowsPerJob;
    if (auto* system = RenderSystem::currentOrNull()) {
        system->workers().run(jobs, rows);
    } else {
        for (int job = 0; job < jobs; ++job)
            rows(job);
    }
}

}  // namespace

void Graphics::blit(const Texture& source, RenderTarget* destination, const Material* material) {
    RenderTarget& dst = resolve(destination);
    const int w = dst.width(), h = dst.height();
    if (w <= 0 || h <= 0) return;
    // An image blitted onto itself without a material skips this path and goes through the kCopy
    // shader below.
    if (!material && &source != &dst) {
        if (source.width() == w && source.height() == h) {
            std::memcpy(dst.pixelsForWriting().data(), source.pixels().data(),
                        source.pixels().size());
        } else {
            scaledCopy(source, dst);
        }
        return;
    }
    const Shader& chosen = material ? ShaderLibrary::instance().find(material->shader())
                                    : ShaderLibrary::instance().find(ShaderLibrary::kCopy);
    // A shader with an inPlace function handles the whole image itself, which saves the snapshot.
    if (&source == &dst && chosen.inPlace) {
        chosen.inPlace(material, dst);
        return;
    }
    // Reading and writing one image: read from a snapshot.
    std::optional<Texture> snapshot;
    if (&source == &dst) snapshot.emplace(source.image());
    const Texture& src = snapshot ? *snapshot : source;

    const Shader& shader = chosen;
    ShaderInput in;
    in.material = material;
    in.texture = &src;
    in.color =
        material && material->hasProperty(Material::kColor) ? material->color() : glm::vec4(1.0f);
    uint8_t* out = dst.pixelsForWriting().data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Samples at pixel centres with v growing upwards while rows run downwards: in an
            // image 2 rows high, row 0 reads v = 0.75.
            in.uv = {(x + 0.5f) / w, 1.0f - (y + 0.5f) / h};
            in.uv2 = in.uv;
            const glm::vec4 c =
                shader.shade ? shader.shade(in) : sampleTexture(&src, in.uv) * in.color;
            uint8_t* d = out + (static_cast<size_t>(y) * w + x) * 4;
            // Without alpha blending the weight is 1, so the destination term vanishes and the
            // colour is stored as it is.
            const float a = shader.blend == Shader::Blend::Alpha ? c.a : 1.0f;
            for (int k = 0; k < 3; ++k)
                d[k] = toByte(c[k] * a + d[k] / 255.0f * (1.0f - a));
            // Alpha adds up as coverage: 0.5 drawn over 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75.
            d[3] =
                toByte(shader.blend == Shader::Blend::Alpha ? a + d[3] / 255.0f * (1.0f - a) : c.a);
        }
    }
}

void Graphics::blitRows(const Texture& source, RenderTarget& destination, int sourceRowBegin,
                        int sourceRowEnd) {
    const int sh = source.height(), h = destination.height();
    if (source.width() <= 0 || sh <= 0 || destination.width() <= 0 || h <= 0) return;
    if (&source == &destination) return;
    // Both ends come from the same function, so neighbouring source bands meet without a gap or an
    // overlap. When shrinking, a band may show on no destination row at all.
    const int begin = firstRowShowing(std::max(0, sourceRowBegin), sh, h);
    const int end = firstRowShowing(std::min(sh, sourceRowEnd), sh, h);
    if (begin >= end) return;
    scaleRows(source, destination, columnsOf(source, destination), begin, end);
}

void Graphics::readPixels(Texture& texture, glm::ivec4 rect, int destX, int destY) {
    RenderTarget& src = resolve(RenderTarget::active().get());
    const int sw = src.width(), sh = src.height();
    const int tw = texture.width(), th = texture.height();
    const uint8_t* in = src.pixels().data();
    uint8_t* out = texture.pixelsForWriting().data();
    for (int j = 0; j < rect.w; ++j) {
        // Rows count from the bottom here but are stored from the top, hence the flip on both
        // sides below: in a source 100 high, sy = 0 reads stored row 99.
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
    RenderTarget& target = resolve(RenderTarget::active().get());
    // A target without depth bits gets no depth buffer, so asking to clear its depth does nothing.
    std::vector<float>* depth = target.depthBits() > 0 ? &target.depthBuffer() : nullptr;
    Rasterizer rasterizer(PixelTarget::of(target, depth));
    if (clearColor) rasterizer.clear(color);
    if (clearDepth && depth) {
        rasterizer.clearDepth();
        // The buffer now holds 1.0 throughout, so the target's depth-written mark is reset along
        // with it.
        target.setDepthWritten(false);
    }
}

}  // namespace engine
