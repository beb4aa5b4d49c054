#include "engine/render/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/assets/Texture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// (v + 127) / 255 without a division, exact for products of two bytes.
inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

struct Tint {
    uint32_t c[4];
    bool white;
};

Tint tintOf(glm::vec4 tint) {
    Tint t{{toByte(tint.r), toByte(tint.g), toByte(tint.b), toByte(tint.a)}, false};
    t.white = t.c[0] == 255 && t.c[1] == 255 && t.c[2] == 255 && t.c[3] == 255;
    return t;
}

// Source over destination for one pixel; alpha accumulates as coverage.
inline void blendPixel(uint8_t* d, const uint8_t* s, const Tint& tint) {
    uint32_t r = s[0], g = s[1], b = s[2], a = s[3];
    if (!tint.white) {
        r = div255(r * tint.c[0]);
        g = div255(g * tint.c[1]);
        b = div255(b * tint.c[2]);
        a = div255(a * tint.c[3]);
    }
    if (a == 0) return;
    if (a == 255) {
        d[0] = r, d[1] = g, d[2] = b, d[3] = 255;
        return;
    }
    const uint32_t ia = 255 - a;
    d[0] = div255(r * a + d[0] * ia);
    d[1] = div255(g * a + d[1] * ia);
    d[2] = div255(b * a + d[2] * ia);
    d[3] = div255(a * 255 + d[3] * ia);
}

#if defined(__SSE2__)
// (v + 128) * 257 >> 16 equals ((v + 128) + ((v + 128) >> 8)) >> 8 for every
// 16-bit v, in one multiply instead of two shifts and an add.
inline __m128i div255x8(__m128i v) {
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels as eight 16-bit lanes: source over destination.
inline __m128i blendHalf(__m128i s, __m128i d) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    // Colour lanes weigh the source by alpha; the alpha lane weighs it by 255.
    const __m128i sf =
        _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full));
    const __m128i df = _mm_sub_epi16(full, a);
    return div255x8(_mm_add_epi16(_mm_mullo_epi16(s, sf), _mm_mullo_epi16(d, df)));
}

// Four pixels; `tint16` holds the tint twice as 16-bit lanes.
inline void blend4(uint8_t* dst, const uint8_t* src, __m128i tint16, bool white) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (white) {
        const __m128i alpha = _mm_and_si128(s, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) return;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i slo = _mm_unpacklo_epi8(s, zero);
    __m128i shi = _mm_unpackhi_epi8(s, zero);
    if (!white) {
        slo = div255x8(_mm_mullo_epi16(slo, tint16));
        shi = div255x8(_mm_mullo_epi16(shi, tint16));
    }
    const __m128i lo = blendHalf(slo, _mm_unpacklo_epi8(d, zero));
    const __m128i hi = blendHalf(shi, _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}
#endif

void blendRowPortable(uint8_t* dst, const uint8_t* src, int count, const Tint& tint) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i tint16 = _mm_set_epi16(tint.c[3], tint.c[2], tint.c[1], tint.c[0], tint.c[3],
                                         tint.c[2], tint.c[1], tint.c[0]);
    for (; i + 4 <= count; i += 4)
        blend4(dst + i * 4, src + i * 4, tint16, tint.white);
#endif
    for (; i < count; ++i)
        blendPixel(dst + i * 4, src + i * 4, tint);
}

// Where the pixels of a scaled sprite row read their texels, eight at a time:
// a block whose texels lie within eight of each other (magnified or slightly
// minified rows) loads those eight at bases[b] and picks lanes[8b + i] of
// them; a block spread wider (bases[b] < 0) reads texel lanes[8b + i] itself.
// The pixels after the last whole block keep their own texel in lanes.
struct GatherTable {
    int count = 0;
    std::vector<int> bases;
    std::vector<int> lanes;
};

void buildGatherTable(const std::vector<int>& columns, int count, int textureWidth,
                      GatherTable& table) {
    const int blocks = count / 8;
    table.count = count;
    table.bases.resize(blocks);
    table.lanes.assign(columns.begin(), columns.begin() + count);
    for (int b = 0; b < blocks; ++b) {
        const int* block = columns.data() + b * 8;
        const auto [lo, hi] = std::minmax_element(block, block + 8);
        int base = -1;
        if (textureWidth >= 8 && *hi - *lo < 8) base = std::min(*lo, textureWidth - 8);
        table.bases[b] = base;
        if (base >= 0)
            for (int i = 0; i < 8; ++i)
                table.lanes[b * 8 + i] = block[i] - base;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CITY_RASTER_AVX2 1
// The same arithmetic as blend4 on eight pixels at once, for processors that
// have AVX2 (chosen at run time; the build targets plain x86-64).
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i v) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i blendQuarter(__m256i s, __m256i d) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    // Lanes 3 and 7 of each half are the alpha lanes: they weigh the source by 255.
    const __m256i sf = _mm256_blend_epi16(a, full, 0x88);
    const __m256i df = _mm256_sub_epi16(full, a);
    return div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, sf), _mm256_mullo_epi16(d, df)));
}

// Eight pixels at `d8` under the source pixels `s`; `tint16` holds the tint
// four times as 16-bit lanes.
__attribute__((target("avx2"))) inline void blend8(uint8_t* d8, __m256i s, __m256i tint16,
                                                   bool white) {
    const __m256i zero = _mm256_setzero_si256();
    if (white) {
        const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i alpha = _mm256_and_si256(s, alphaBytes);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBytes)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d8), s);
            return;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) return;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d8));
    // Unpacking works within each 128-bit half; packing undoes it the same way.
    __m256i slo = _mm256_unpacklo_epi8(s, zero);
    __m256i shi = _mm256_unpackhi_epi8(s, zero);
    if (!white) {
        slo = div255x16(_mm256_mullo_epi16(slo, tint16));
        shi = div255x16(_mm256_mullo_epi16(shi, tint16));
    }
    const __m256i lo = blendQuarter(slo, _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = blendQuarter(shi, _mm256_unpackhi_epi8(d, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d8), _mm256_packus_epi16(lo, hi));
}

// The first `count` (below eight) pixels at `d8` under as many source
// pixels in `s`; the pixels after them are neither read nor written.
__attribute__((target("avx2"))) inline void blendFew(uint8_t* d8, __m256i s, int count,
                                                     __m256i tint16, bool white) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    auto* p = reinterpret_cast<int*>(d8);
    const __m256i d = _mm256_maskload_epi32(p, mask);
    __m256i slo = _mm256_unpacklo_epi8(s, zero);
    __m256i shi = _mm256_unpackhi_epi8(s, zero);
    if (!white) {
        slo = div255x16(_mm256_mullo_epi16(slo, tint16));
        shi = div255x16(_mm256_mullo_epi16(shi, tint16));
    }
    const __m256i lo = blendQuarter(slo, _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = blendQuarter(shi, _mm256_unpackhi_epi8(d, zero));
    _mm256_maskstore_epi32(p, mask, _mm256_packus_epi16(lo, hi));
}

__attribute__((target("avx2"))) inline __m256i tint16Of(const Tint& tint) {
    return _mm256_setr_epi16(tint.c[0], tint.c[1], tint.c[2], tint.c[3], tint.c[0], tint.c[1],
                             tint.c[2], tint.c[3], tint.c[0], tint.c[1], tint.c[2], tint.c[3],
                             tint.c[0], tint.c[1], tint.c[2], tint.c[3]);
}

__attribute__((target("avx2"))) inline void blendRowAvx2(uint8_t* dst, const uint8_t* src,
                                                         int count, const Tint& tint) {
    const __m256i tint16 = tint16Of(tint);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        blend8(dst + i * 4, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4)),
               tint16, tint.white);
    if (i == count) return;
    uint32_t tail[8] = {};
    std::memcpy(tail, src + i * 4, static_cast<size_t>(count - i) * 4);
    blendFew(dst + i * 4, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail)), count - i,
             tint16, tint.white);
}

// One row of a scaled sprite: texels picked from the texture row `in` by the
// table `gather` and blended in the same pass, with no copy in between.
__attribute__((target("avx2"))) void gatherBlendRowAvx2(uint8_t* dst, const uint32_t* in,
                                                        const GatherTable& gather,
                                                        const Tint& tint) {
    const __m256i tint16 = tint16Of(tint);
    const int blocks = static_cast<int>(gather.bases.size());
    for (int b = 0; b < blocks; ++b) {
        const __m256i lanes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gather.lanes.data() + b * 8));
        const int base = gather.bases[b];
        const __m256i s =
            base >= 0 ? _mm256_permutevar8x32_epi32(
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base)), lanes)
                      : _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), lanes, 4);
        blend8(dst + b * 32, s, tint16, tint.white);
    }
    const int done = blocks * 8, rest = gather.count - done;
    if (rest <= 0) return;
    uint32_t tail[8] = {};
    for (int i = 0; i < rest; ++i)
        tail[i] = in[gather.lanes[done + i]];
    blendFew(dst + done * 4, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail)), rest,
             tint16, tint.white);
}

// Every row of a rect in one call, so rows follow each other without a call
// and a switch test between them.
__attribute__((target("avx2"))) void blendRectAvx2(uint8_t* dst, size_t stride,
                                                   const uint8_t* const* sources, int rows,
                                                   int count, const Tint& tint) {
    for (int r = 0; r < rows; ++r)
        blendRowAvx2(dst + r * stride, sources[r], count, tint);
}
#endif

bool wideBlendingAvailable() {
#if defined(CITY_RASTER_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

std::atomic<bool> wideBlending{wideBlendingAvailable()};

void blendRow(uint8_t* dst, const uint8_t* src, int count, const Tint& tint) {
#if defined(CITY_RASTER_AVX2)
    if (wideBlending.load(std::memory_order_relaxed)) return blendRowAvx2(dst, src, count, tint);
#endif
    blendRowPortable(dst, src, count, tint);
}

// Row r of the rect starts at dst + r * stride and reads sources[r].
void blendRect(uint8_t* dst, size_t stride, const uint8_t* const* sources, int rows, int count,
               const Tint& tint) {
#if defined(CITY_RASTER_AVX2)
    if (wideBlending.load(std::memory_order_relaxed))
        return blendRectAvx2(dst, stride, sources, rows, count, tint);
#endif
    for (int r = 0; r < rows; ++r)
        blendRowPortable(dst + r * stride, sources[r], count, tint);
}

inline float edge(glm::vec2 p, glm::vec2 q, glm::vec2 x) {
    return (q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x);
}

// Pixels exactly on an edge go to one of the two triangles sharing it: the
// shared edge runs in opposite directions in them.
inline bool ownsTies(glm::vec2 p, glm::vec2 q) {
    return q.y > p.y || (q.y == p.y && q.x < p.x);
}

inline bool inside(float w, bool owner) {
    return w > 0.0f || (w == 0.0f && owner);
}

// First and one-past-last pixel whose centre lies in [lo, hi).
inline void pixelSpan(float lo, float hi, int begin, int limit, int& first, int& end) {
    first = std::max(begin, static_cast<int>(std::ceil(lo - 0.5f)));
    end = std::min(limit, static_cast<int>(std::ceil(hi - 0.5f)));
}

// Corners past this many pixels are left to the rasteriser as they are.
constexpr float kSpanLimit = 1e9f;

bool finite(glm::vec2 p) {
    return std::abs(p.x) < kSpanLimit && std::abs(p.y) < kSpanLimit;
}

// Where a sprite lands: its corners in increasing order (texels following),
// the pixels it covers within the width and the rows, and the texels it may
// read, clamped to its own rectangle so rounding never reads a neighbour in
// an atlas. False when it covers no pixel.
struct SpriteArea {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    int tw, th, ix0, ix1, iy0, iy1, uLo, uHi, vLo, vHi;
};

inline bool areaOf(glm::vec4 rect, glm::vec4 texels, const Texture& texture, int width,
                   int rowBegin, int rowEnd, SpriteArea& s) {
    s.x0 = rect.x, s.y0 = rect.y, s.x1 = rect.z, s.y1 = rect.w;
    s.u0 = texels.x, s.v0 = texels.y, s.u1 = texels.z, s.v1 = texels.w;
    if (s.x1 < s.x0) std::swap(s.x0, s.x1), std::swap(s.u0, s.u1);
    if (s.y1 < s.y0) std::swap(s.y0, s.y1), std::swap(s.v0, s.v1);
    s.tw = texture.width(), s.th = texture.height();
    if (s.tw <= 0 || s.th <= 0 || s.x1 <= s.x0 || s.y1 <= s.y0) return false;
    pixelSpan(s.x0, s.x1, 0, width, s.ix0, s.ix1);
    pixelSpan(s.y0, s.y1, rowBegin, rowEnd, s.iy0, s.iy1);
    if (s.ix0 >= s.ix1 || s.iy0 >= s.iy1) return false;
    s.uLo = std::clamp(static_cast<int>(std::floor(std::min(s.u0, s.u1))), 0, s.tw - 1);
    s.uHi = std::clamp(static_cast<int>(std::ceil(std::max(s.u0, s.u1))) - 1, s.uLo, s.tw - 1);
    s.vLo = std::clamp(static_cast<int>(std::floor(std::min(s.v0, s.v1))), 0, s.th - 1);
    s.vHi = std::clamp(static_cast<int>(std::ceil(std::max(s.v0, s.v1))) - 1, s.vLo, s.th - 1);
    return true;
}

}  // namespace

std::optional<glm::ivec4> Rasterizer::spriteSpan(glm::vec4 rect, int width, int height) {
    if (!finite(glm::vec2(rect.x, rect.y)) || !finite(glm::vec2(rect.z, rect.w)))
        return std::nullopt;
    const float x0 = std::min(rect.x, rect.z), x1 = std::max(rect.x, rect.z);
    const float y0 = std::min(rect.y, rect.w), y1 = std::max(rect.y, rect.w);
    glm::ivec4 span(0);
    if (x1 <= x0 || y1 <= y0) return span;
    pixelSpan(x0, x1, 0, width, span.x, span.z);
    pixelSpan(y0, y1, 0, height, span.y, span.w);
    if (span.x >= span.z || span.y >= span.w) return glm::ivec4(0);
    return span;
}

std::optional<glm::ivec4> Rasterizer::triangleSpan(glm::vec2 a, glm::vec2 b, glm::vec2 c, int width,
                                                   int height) {
    if (!finite(a) || !finite(b) || !finite(c)) return std::nullopt;
    glm::ivec4 span(0);
    pixelSpan(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}) + 1.0f, 0, width, span.x,
              span.z);
    pixelSpan(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}) + 1.0f, 0, height, span.y,
              span.w);
    if (span.x >= span.z || span.y >= span.w) return glm::ivec4(0);
    return span;
}

uint8_t Rasterizer::channelByte(float value) {
    return toByte(value);
}

bool Rasterizer::setWideBlending(bool on) {
    wideBlending = on && wideBlendingAvailable();
    return wideBlending;
}

void Rasterizer::clear(glm::vec4 color) {
    if (target_.empty() || rowEnd_ <= rowBegin_) return;
    const uint8_t c[4] = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    uint32_t pattern;
    std::memcpy(&pattern, c, 4);
    auto* p = reinterpret_cast<uint32_t*>(target_.row(rowBegin_));
    size_t count = static_cast<size_t>(target_.width) * (rowEnd_ - rowBegin_);
#if defined(__x86_64__) && defined(__GNUC__)
    // A string store fills whole cache lines without reading them first: a
    // cold target clears several times faster than with a loop of stores.
    asm volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(pattern) : "memory");
#else
    std::fill(p, p + count, pattern);
#endif
}

void Rasterizer::clearDepth() {
    if (!target_.depth || rowEnd_ <= rowBegin_) return;
    float* first = target_.depth + static_cast<size_t>(rowBegin_) * target_.width;
    std::fill(first, first + static_cast<size_t>(target_.width) * (rowEnd_ - rowBegin_), 1.0f);
}

void Rasterizer::drawSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels,
                                glm::vec4 tintColor) {
    SpriteArea area;
    if (target_.empty() || !areaOf(rect, texels, texture, target_.width, rowBegin_, rowEnd_, area))
        return;
    const auto& [x0, y0, x1, y1, u0, v0, u1, v1, tw, th, ix0, ix1, iy0, iy1, uLo, uHi, vLo, vHi] =
        area;
    const float du = (u1 - u0) / (x1 - x0);
    const float dv = (v1 - v0) / (y1 - y0);

    const int count = ix1 - ix0;
    const float uFirst = u0 + (ix0 + 0.5f - x0) * du;
    // Texel for pixel: one column after another, no table needed.
    const int firstColumn = static_cast<int>(std::floor(uFirst));
    bool contiguous =
        std::abs(du - 1.0f) < 1e-6f && firstColumn >= uLo && firstColumn + count - 1 <= uHi &&
        static_cast<int>(std::floor(uFirst + (count - 1) * du)) == firstColumn + count - 1;
    thread_local std::vector<int> columns;
    if (!contiguous) {
        columns.resize(count);
        for (int i = 0; i < count; ++i)
            columns[i] = std::clamp(static_cast<int>(std::floor(uFirst + i * du)), uLo, uHi);
    }

    const Tint tint = tintOf(tintColor);
    const uint8_t* pixels = texture.pixels().data();
    if (contiguous) {
        thread_local std::vector<const uint8_t*> sources;
        sources.resize(static_cast<size_t>(iy1 - iy0));
        for (int y = iy0; y < iy1; ++y) {
            const float v = v0 + (y + 0.5f - y0) * dv;
            const int ty = std::clamp(static_cast<int>(std::floor(v)), vLo, vHi);
            sources[y - iy0] = pixels + (static_cast<size_t>(ty) * tw + firstColumn) * 4;
        }
        blendRect(target_.row(iy0) + static_cast<size_t>(ix0) * 4,
                  static_cast<size_t>(target_.width) * 4, sources.data(), iy1 - iy0, count, tint);
        return;
    }
#if defined(CITY_RASTER_AVX2)
    if (wideBlending.load(std::memory_order_relaxed)) {
        thread_local GatherTable gather;
        buildGatherTable(columns, count, tw, gather);
        for (int y = iy0; y < iy1; ++y) {
            const float v = v0 + (y + 0.5f - y0) * dv;
            const int ty = std::clamp(static_cast<int>(std::floor(v)), vLo, vHi);
            gatherBlendRowAvx2(
                target_.row(y) + static_cast<size_t>(ix0) * 4,
                reinterpret_cast<const uint32_t*>(pixels) + static_cast<size_t>(ty) * tw, gather,
                tint);
        }
        return;
    }
#endif
    // A magnified sprite reads one texel row for several screen rows: it is
    // gathered once for all of them.
    thread_local std::vector<uint8_t> gathered;
    gathered.resize(static_cast<size_t>(count) * 4);
    int gatheredRow = -1;
    for (int y = iy0; y < iy1; ++y) {
        const float v = v0 + (y + 0.5f - y0) * dv;
        const int ty = std::clamp(static_cast<int>(std::floor(v)), vLo, vHi);
        if (ty != gatheredRow) {
            const auto* in =
                reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(ty) * tw * 4);
            auto* out = reinterpret_cast<uint32_t*>(gathered.data());
            for (int i = 0; i < count; ++i)
                out[i] = in[columns[i]];
            gatheredRow = ty;
        }
        blendRow(target_.row(y) + static_cast<size_t>(ix0) * 4, gathered.data(), count, tint);
    }
}

void Rasterizer::drawMagnifiedSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels,
                                         glm::vec4 tintColor, bool opaque) {
    SpriteArea area;
    if (target_.empty() || !areaOf(rect, texels, texture, target_.width, rowBegin_, rowEnd_, area))
        return;
    const auto& [x0, y0, x1, y1, u0, v0, u1, v1, tw, th, ix0, ix1, iy0, iy1, uLo, uHi, vLo, vHi] =
        area;
    const int count = ix1 - ix0;
    const uint32_t* texel = reinterpret_cast<const uint32_t*>(texture.pixels().data());
    // Few texels are cheap to look at on every call.
    constexpr int kFlatLookLimit = 64;
    bool flat = (uHi - uLo + 1) * (vHi - vLo + 1) <= kFlatLookLimit;
    const uint32_t first = texel[static_cast<size_t>(vLo) * tw + uLo];
    for (int ty = vLo; flat && ty <= vHi; ++ty)
        for (int tx = uLo; flat && tx <= uHi; ++tx)
            flat = texel[static_cast<size_t>(ty) * tw + tx] == first;
    if (flat) {
        thread_local std::vector<uint32_t> row;
        thread_local std::vector<const uint8_t*> sources;
        row.assign(count, first);
        sources.assign(iy1 - iy0, reinterpret_cast<const uint8_t*>(row.data()));
        blendRect(target_.row(iy0) + static_cast<size_t>(ix0) * 4,
                  static_cast<size_t>(target_.width) * 4, sources.data(), iy1 - iy0, count,
                  tintOf(tintColor));
        return;
    }
    // A copied row saves a texel pick and blend per pixel, once many rows
    // share a texel row (fewer, and the call per drawn row costs more).
    constexpr float kRowsPerCopiedTexelRow = 8.0f;
    if (!opaque || toByte(tintColor.a) != 255 ||
        (y1 - y0) < kRowsPerCopiedTexelRow * std::abs(v1 - v0))
        return drawSpriteRect(rect, texture, texels, tintColor);
    // Opaque texels are stored whatever lay under them: rows reading one
    // texel row come out the same.
    const float dv = (v1 - v0) / (y1 - y0);
    int previous = -1;
    for (int y = iy0; y < iy1; ++y) {
        const int ty =
            std::clamp(static_cast<int>(std::floor(v0 + (y + 0.5f - y0) * dv)), vLo, vHi);
        if (ty == previous) {
            std::memcpy(target_.row(y) + static_cast<size_t>(ix0) * 4,
                        target_.row(y - 1) + static_cast<size_t>(ix0) * 4,
                        static_cast<size_t>(count) * 4);
        } else {
            Rasterizer(target_, y, y + 1).drawSpriteRect(rect, texture, texels, tintColor);
            previous = ty;
        }
    }
}

void Rasterizer::drawTriangle(const RasterVertex& va, const RasterVertex& vb0,
                              const RasterVertex& vc0, const DrawState& state) {
    if (target_.empty()) return;
    float area = edge(va.position, vb0.position, vc0.position);
    if (area == 0.0f || !std::isfinite(area)) return;
    const RasterVertex* pb = &vb0;
    const RasterVertex* pc = &vc0;
    if (area < 0.0f) std::swap(pb, pc), area = -area;
    const RasterVertex& vb = *pb;
    const RasterVertex& vc = *pc;
    const glm::vec2 a = va.position, b = vb.position, c = vc.position;

    int ix0, ix1, iy0, iy1;
    pixelSpan(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}) + 1.0f, 0, target_.width, ix0,
              ix1);
    pixelSpan(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}) + 1.0f, rowBegin_, rowEnd_, iy0,
              iy1);
    const bool ownA = ownsTies(b, c), ownB = ownsTies(c, a), ownC = ownsTies(a, b);

    ShaderInput in;
    in.material = state.material;
    in.texture = state.texture;
    const float invArea = 1.0f / area;
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
            if (!inside(w0, ownA) || !inside(w1, ownB) || !inside(w2, ownC)) continue;
            const float l0 = w0 * invArea, l1 = w1 * invArea, l2 = w2 * invArea;
            const float invW = l0 * va.invW + l1 * vb.invW + l2 * vc.invW;
            if (invW <= 0.0f) continue;
            const float p0 = l0 * va.invW / invW, p1 = l1 * vb.invW / invW,
                        p2 = l2 * vc.invW / invW;
            const float depth = p0 * va.depth + p1 * vb.depth + p2 * vc.depth;
            in.uv = p0 * va.uv + p1 * vb.uv + p2 * vc.uv;
            in.uv2 = p0 * va.uv2 + p1 * vb.uv2 + p2 * vc.uv2;
            in.color = (p0 * va.color + p1 * vb.color + p2 * vc.color) * state.tint;
            shadePixel(x, y, in, state, depth);
        }
    }
}

void Rasterizer::shadePixel(int x, int y, const ShaderInput& in, const DrawState& state,
                            float depth) {
    float* z = target_.depth ? target_.depth + static_cast<size_t>(y) * target_.width + x : nullptr;
    if (z && state.depthTest && depth > *z) return;
    const Shader& shader = state.shader ? *state.shader : ShaderLibrary::instance().defaultShader();
    const glm::vec4 color =
        shader.shade ? shader.shade(in) : sampleTexture(in.texture, in.uv) * in.color;
    uint8_t* d = target_.row(y) + static_cast<size_t>(x) * 4;
    const uint8_t s[4] = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    if (shader.blend == Shader::Blend::Opaque) {
        std::memcpy(d, s, 4);
    } else {
        blendPixel(d, s, Tint{{255, 255, 255, 255}, true});
    }
    if (z && state.depthWrite) *z = depth;
}

}  // namespace engine
