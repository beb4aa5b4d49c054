/*
 * Checks that leaving out draws nobody can see does not change the picture. Each parameterised
 * case records the same commands into two DrawLists, calls dropHidden() on one, executes both over
 * identical noise and compares colour and depth. Further tests look at Texture::alpha() after
 * different kinds of writes and at CoverMask with fine and coarse cells. The last test draws
 * magnified sprites by two Rasterizer routes, band by band, and expects equal pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/render/CoverMask.h"
#include "engine/render/DrawList.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/Rasterizer.h"

using namespace engine;

namespace {

// Neither side is a multiple of the 4 x 3 texels stretched over it (61 / 4 = 15.25), so texel
// edges fall inside pixels.
constexpr int kWidth = 61, kHeight = 43;
constexpr glm::vec4 kWhite{1.0f};

// Texels of a few kinds: every one opaque, on or off, half see-through,
// and opaque but for one texel that lets a little through.
std::unique_ptr<Texture> texture(Texture::Alpha kind, bool oneSoftTexel = false) {
    auto made = std::make_unique<Texture>(4, 3);
    Texture& t = *made;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t a = 255;
            // A checkerboard: texels with an odd x + y are solid, so (0, 0) is off and (1, 0) is
            // on.
            if (kind == Texture::Alpha::Cutout) a = (x + y) % 2 ? 255 : 0;
            if (kind == Texture::Alpha::Blended) a = 128;
            t.setPixel(x, y, {uint8_t(40 + 50 * x), uint8_t(30 + 60 * y), 200, a});
        }
    // 254 is the smallest step away from opaque, and a single such texel must be enough to stop
    // the sprite from hiding anything.
    if (oneSoftTexel) t.setPixel(2, 1, {9, 9, 9, 254});
    return made;
}

// The references let cases write t.opaque. They must stay below the pointers, because members are
// initialised in declaration order and each reference binds to what its pointer already owns.
struct Textures {
    std::unique_ptr<Texture> opaqueOne = texture(Texture::Alpha::Opaque);
    std::unique_ptr<Texture> cutoutOne = texture(Texture::Alpha::Cutout);
    std::unique_ptr<Texture> blendedOne = texture(Texture::Alpha::Blended);
    std::unique_ptr<Texture> nearlyOpaqueOne = texture(Texture::Alpha::Opaque, true);
    const Texture& opaque = *opaqueOne;
    const Texture& cutout = *cutoutOne;
    const Texture& blended = *blendedOne;
    const Texture& nearlyOpaque = *nearlyOpaqueOne;
};

// Rects hold two corners, x0, y0, x1, y1, not a corner and a size. Swapping the two values of an
// axis flips the sprite along it.
const glm::vec4 kTexels{0, 0, 4, 3};
const glm::vec4 kWhole{0, 0, kWidth, kHeight};

RasterVertex at(float x, float y) {
    RasterVertex v;
    v.position = {x, y};
    // The prior depths run from 0 to 0.999, so with the depth test on, a triangle at 0.5 passes at
    // some pixels and fails at others.
    v.depth = 0.5f;
    v.color = {0.9f, 0.3f, 0.1f, 0.7f};
    return v;
}

// One flag switches both test and write. With true the triangle also changes the depth buffer,
// which a sprite painted over it later does not make up for.
DrawState flat(bool depthWrite) {
    DrawState state;
    state.depthTest = depthWrite;
    state.depthWrite = depthWrite;
    return state;
}

struct HiddenCase {
    const char* name;
    // Runs once for each of the two lists, so it must record exactly the same commands every time.
    std::function<void(DrawList&, const Textures&)> record;
    // The number dropHidden() must return, counted in recorded commands.
    size_t dropped;
};

// gtest finds this overload by the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const HiddenCase& c, std::ostream* out) {
    *out << c.name;
}

// Commands draw in the order recorded, so in each case whatever may be dropped stands before the
// thing that hides it.
const HiddenCase kCases[] = {
    {"ClearUnderOneOpaqueSprite",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         l.drawSpriteRect(kWhole, t.opaque, kTexels, kWhite);
     },
     1},
    {"ClearUnderFourOpaqueQuartersMeetingMidPixel",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         // The shared edges cut through pixels. A pixel belongs to the side its centre is on:
         // column 27 (centre 27.5) goes to the right-hand quarters and row 19 (centre 19.5) to the
         // upper ones, so no pixel is left out. No single quarter covers the image, so the clear
         // can go only if their covers are added up.
         const float mx = 27.3f, my = 19.6f;
         l.drawSpriteRect({-3, -2, mx, my}, t.opaque, kTexels, kWhite);
         l.drawSpriteRect({mx, -2, 70, my}, t.opaque, kTexels, kWhite);
         l.drawSpriteRect({-3, my, mx, 50}, t.opaque, kTexels, kWhite);
         l.drawSpriteRect({mx, my, 70, 50}, t.opaque, kTexels, kWhite);
     },
     1},
    {"ClearSeenThroughAOnePixelGap",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         l.drawSpriteRect({0, 0, 30, kHeight}, t.opaque, kTexels, kWhite);
         // The first sprite ends before column 30 and this one starts at 31, so the clear still
         // shows in column 30.
         l.drawSpriteRect({31, 0, kWidth, kHeight}, t.opaque, kTexels, kWhite);
     },
     0},
    {"ClearUnderAnOpaqueSpriteTintedSeeThrough",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         // Opaque texels are not enough: a tint alpha of 0.99 lets a little of the clear through.
         l.drawSpriteRect(kWhole, t.opaque, kTexels, {1, 1, 1, 0.99f});
     },
     0},
    {"ClearUnderAnOpaqueSpriteTintedInColourOnly",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         // The tint changes colour but keeps alpha at 1, so every pixel is still replaced.
         l.drawSpriteRect(kWhole, t.opaque, kTexels, {0.5f, 0.7f, 0.2f, 1});
     },
     1},
    {"ClearUnderABlendedSprite",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         l.drawSpriteRect(kWhole, t.blended, kTexels, kWhite);
     },
     0},
    {"ClearUnderACutOutSprite",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         l.drawSpriteRect(kWhole, t.cutout, kTexels, kWhite);
     },
     0},
    {"ClearUnderASpriteWithOneSoftTexel",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         l.drawSpriteRect(kWhole, t.nearlyOpaque, kTexels, kWhite);
     },
     0},
    {"ClearUnderAFlippedOpaqueSprite",
     [](DrawList& l, const Textures& t) {
         l.clear({0.2f, 0.4f, 0.6f, 1});
         // Both rects are reversed, so the right edge comes before the left. The area covered is
         // the same as for kWhole and must count in full.
         l.drawSpriteRect({kWidth, kHeight, 0, 0}, t.opaque, {4, 3, 0, 0}, kWhite);
     },
     1},
    {"SpriteWhollyUnderALaterOpaqueOneButNotOnePartlyUnder",
     [](DrawList& l, const Textures& t) {
         l.drawSpriteRect({10, 10, 20, 20}, t.blended, kTexels, kWhite);
         l.drawSpriteRect({25, 10, 45, 20}, t.blended, kTexels, kWhite);
         // The cover ends at x = 40.4. The first sprite ends at 20 and is wholly under it; the
         // second runs on to 45 and must stay.
         l.drawSpriteRect({5.5f, 5.5f, 40.4f, 30}, t.opaque, kTexels, kWhite);
     },
     1},
    {"OpaqueSpriteHidesOnlyWhatCameBefore",
     [](DrawList& l, const Textures& t) {
         l.drawSpriteRect({5, 5, 40, 30}, t.opaque, kTexels, kWhite);
         l.drawSpriteRect({10, 10, 20, 20}, t.blended, kTexels, kWhite);
     },
     0},
    {"SpritesThatReachNoPixel",
     [](DrawList& l, const Textures& t) {
         // In turn: left of the image, below it, of no width, and between two pixel centres. Only
         // the fifth sprite draws.
         l.drawSpriteRect({-30, 5, -2, 20}, t.blended, kTexels, kWhite);
         l.drawSpriteRect({5, kHeight + 1, 20, kHeight + 9}, t.blended, kTexels, kWhite);
         l.drawSpriteRect({10, 10, 10, 30}, t.blended, kTexels, kWhite);
         // Columns 10 and 11 have their centres at 10.5 and 11.5, and 10.6 to 11.4 holds neither.
         l.drawSpriteRect({10.6f, 10, 11.4f, 30}, t.blended, kTexels, kWhite);
         // Keeps the case from drawing nothing at all, which the test would report as a failure.
         l.drawSpriteRect({12, 10, 14, 30}, t.blended, kTexels, kWhite);
     },
     4},
    {"CutOutSpriteDrawnAgainInPlace",
     [](DrawList& l, const Textures& t) {
         // The first copy can go despite the sprite in between: where a texel is on, the last copy
         // replaces whatever is there, and where it is off, the first copy drew nothing.
         l.drawSpriteRect({3.2f, 4, 23, 19}, t.cutout, kTexels, {0.8f, 1, 0.5f, 1});
         l.drawSpriteRect({10, 8, 30, 25}, t.blended, kTexels, kWhite);
         l.drawSpriteRect({3.2f, 4, 23, 19}, t.cutout, kTexels, {0.8f, 1, 0.5f, 1});
     },
     1},
    {"CutOutSpriteDrawnAgainMovedTintedOrSeeThrough",
     [](DrawList& l, const Textures& t) {
         // No sprite here repeats an earlier one exactly, through shift, tint or mirrored texels,
         // until the last two. Those match, but at alpha 0.5 each pass blends again, so both
         // count.
         l.drawSpriteRect({3, 4, 23, 19}, t.cutout, kTexels, kWhite);
         l.drawSpriteRect({3.25f, 4, 23.25f, 19}, t.cutout, kTexels, kWhite);
         l.drawSpriteRect({3, 4, 23, 19}, t.cutout, kTexels, {1, 0.9f, 1, 1});
         l.drawSpriteRect({3, 4, 23, 19}, t.cutout, {4, 0, 0, 3}, kWhite);
         l.drawSpriteRect({3, 4, 23, 19}, t.cutout, kTexels, {1, 1, 1, 0.5f});
         l.drawSpriteRect({3, 4, 23, 19}, t.cutout, kTexels, {1, 1, 1, 0.5f});
     },
     0},
    {"BlendedSpriteDrawnAgainInPlace",
     [](DrawList& l, const Textures& t) {
         // Two layers at alpha 128 let about a quarter of the background through, one layer about
         // half, so the repeat is not redundant.
         l.drawSpriteRect({3, 4, 23, 19}, t.blended, kTexels, kWhite);
         l.drawSpriteRect({3, 4, 23, 19}, t.blended, kTexels, kWhite);
     },
     0},
    {"TrianglesUnderAnOpaqueSpriteUnlessTheyWriteDepth",
     [](DrawList& l, const Textures& t) {
         // Only this triangle goes. The second writes depth, and the third reaches x = 60, past
         // the sprite's edge at 40.
         l.drawTriangle(at(8, 8), at(30, 9), at(12, 28), flat(false));
         l.drawTriangle(at(8, 8), at(30, 9), at(12, 28), flat(true));
         l.drawTriangle(at(8, 8), at(60, 9), at(12, 28), flat(false));
         l.drawSpriteRect({4, 4, 40, 35}, t.opaque, kTexels, kWhite);
     },
     1},
    {"DepthClearsStayUnderAnyCover",
     [](DrawList& l, const Textures& t) {
         // The sprite replaces colour only; without this clear the old noise would remain in the
         // depth buffer, which the test compares too.
         l.clearDepth();
         l.drawSpriteRect(kWhole, t.opaque, kTexels, kWhite);
     },
     0},
    {"ClearHidesEverythingBeforeIt",
     [](DrawList& l, const Textures& t) {
         l.drawSpriteRect({3, 4, 23, 19}, t.blended, kTexels, kWhite);
         l.drawTriangle(at(8, 8), at(30, 9), at(12, 28), flat(false));
         // A clear replaces pixels rather than blending, so even with alpha 0 it makes both
         // earlier commands pointless. The sprite after it covers only part of the image, so the
         // clear itself stays.
         l.clear({0.1f, 0.1f, 0.1f, 0});
         l.drawSpriteRect({3, 4, 23, 19}, t.blended, kTexels, kWhite);
     },
     2},
};

// What was on the image before: noise, so a clear left out wrongly shows.
struct PriorImage {
    std::vector<uint8_t> pixels;
    std::vector<float> depth;
    PriorImage() : pixels(size_t(kWidth) * kHeight * 4), depth(size_t(kWidth) * kHeight) {
        // The fixed seed gives every PriorImage the same contents, so two can be drawn on and
        // compared while a fresh one serves as the untouched picture.
        std::mt19937 random(11);
        for (auto& p : pixels)
            p = uint8_t(random());
        for (auto& d : depth)
            d = float(random() % 1000) / 1000.0f;
    }
    // The target points into this object's vectors, so the object must outlive its use.
    PixelTarget target() { return {pixels.data(), kWidth, kHeight, depth.data()}; }
};

class HiddenDraws : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenDraws, AreLeftOutAndThePictureStaysTheSame) {
    const Textures textures;
    DrawList all, fewer;
    GetParam().record(all, textures);
    GetParam().record(fewer, textures);
    // Dropping has to come before execute(), and only on this list; the other remains the full
    // reference.
    EXPECT_EQ(fewer.dropHidden(kWidth, kHeight), GetParam().dropped);
    PriorImage expected, drawn;
    all.execute(expected.target(), nullptr);
    fewer.execute(drawn.target(), nullptr);
    EXPECT_TRUE(drawn.pixels == expected.pixels);
    EXPECT_TRUE(drawn.depth == expected.depth);
    // If nothing were drawn, both images would still be the same noise and the comparisons above
    // would prove nothing.
    EXPECT_FALSE(drawn.pixels == PriorImage().pixels) << "the case draws nothing";
}

// gtest requires these names to be unique and made of letters, digits and underscores, so case
// names must be too.
INSTANTIATE_TEST_SUITE_P(Cases, HiddenDraws, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HiddenDraw, ASpriteOfTheImageBeingDrawnHidesNothing) {
    // Its texels are still being drawn when it is.
    const auto image = texture(Texture::Alpha::Opaque);
    DrawList list;
    list.clear({1, 0, 0, 1});
    list.drawSpriteRect({0, 0, 4, 3}, *image, kTexels, kWhite);
    // The third argument names the image being drawn into. The sprite reads from that same image,
    // so it cannot count as a cover and the clear stays.
    EXPECT_EQ(list.dropHidden(4, 3, image.get()), 0u);
    DrawList other;
    other.clear({1, 0, 0, 1});
    other.drawSpriteRect({0, 0, 4, 3}, *image, kTexels, kWhite);
    // The same commands without that argument lose the clear, which shows that the argument alone
    // made the difference.
    EXPECT_EQ(other.dropHidden(4, 3), 1u);
}

TEST(HiddenDraw, ATextureMadeSeeThroughAfterBeingSeenOpaqueHidesNothingMore) {
    const auto texels = texture(Texture::Alpha::Opaque);
    Texture& changing = *texels;
    // Builds a new list on every call, so only the texture's texels can change the result.
    auto dropped = [&] {
        DrawList list;
        list.clear({1, 0, 0, 1});
        list.drawSpriteRect(kWhole, changing, kTexels, kWhite);
        return list.dropHidden(kWidth, kHeight);
    };
    EXPECT_EQ(dropped(), 1u);
    // The texture has already been found opaque once, so this write must make that earlier answer
    // void.
    changing.setPixel(1, 1, {0, 0, 0, 0});
    EXPECT_EQ(dropped(), 0u);
    changing.setPixel(1, 1, {0, 0, 0, 255});
    EXPECT_EQ(dropped(), 1u);
    // Writes through the raw bytes instead of setPixel(). Byte 3 is the alpha of the first texel,
    // and 17 is neither on nor off.
    changing.pixelsForWriting()[3] = 17;
    EXPECT_EQ(dropped(), 0u);
}

struct AlphaCase {
    const char* name;
    std::vector<uint8_t> alphas;
    Texture::Alpha expected;
};

TEST(TextureAlpha, FollowsEveryTexel) {
    const AlphaCase cases[] = {
        {"AllOpaque", {255, 255, 255, 255}, Texture::Alpha::Opaque},
        {"OnAndOff", {255, 0, 255, 0}, Texture::Alpha::Cutout},
        {"AllOff", {0, 0, 0, 0}, Texture::Alpha::Cutout},
        {"OneSoftAtTheEnd", {255, 0, 255, 1}, Texture::Alpha::Blended},
        {"OneSoftFirst", {254, 255, 255, 255}, Texture::Alpha::Blended},
    };
    for (const AlphaCase& c : cases) {
        Texture t(2, 2);
        // Alphas fill row by row: index 2 lands at (0, 1).
        for (int i = 0; i < 4; ++i)
            t.setPixel(i % 2, i / 2, {10, 20, 30, c.alphas[i]});
        EXPECT_EQ(t.alpha(), c.expected) << c.name;
    }
    // Blended is the answer that promises nothing, so it also serves for a texture without texels.
    EXPECT_EQ(Texture(0, 0).alpha(), Texture::Alpha::Blended) << "empty";
    // Past the size looked at, nothing is claimed.
    Texture big(513, 512);
    // Every texel really is opaque here, so Blended can only come from the size.
    std::fill(big.pixelsForWriting().begin(), big.pixelsForWriting().end(), uint8_t{255});
    EXPECT_EQ(big.alpha(), Texture::Alpha::Blended) << "big";
    Texture largestLooked(512, 512);
    std::fill(largestLooked.pixelsForWriting().begin(), largestLooked.pixelsForWriting().end(),
              uint8_t{255});
    EXPECT_EQ(largestLooked.alpha(), Texture::Alpha::Opaque) << "largest looked at";
}

TEST(TextureAlpha, IsLookedAtAgainAfterALoad) {
    Texture t(1, 1);
    t.setPixel(0, 0, {1, 2, 3, 255});
    // This call matters beyond its check: it makes the texture settle on an answer before the
    // load, which loadImage() must then undo.
    ASSERT_EQ(t.alpha(), Texture::Alpha::Opaque);
    Texture soft(1, 1);
    soft.setPixel(0, 0, {1, 2, 3, 100});
    const std::vector<uint8_t> png = soft.encodeToPng();
    ASSERT_TRUE(t.loadImage(png));
    EXPECT_EQ(t.alpha(), Texture::Alpha::Blended);
}

struct MaskCase {
    const char* name;
    int width, height;
    // Right and bottom ends are exclusive, in the query as well.
    std::vector<glm::ivec4> covers;
    glm::ivec4 query;
    bool covered;
};

// Covers add up: {0, 0, 17, 48} and {17, 0, 64, 48} together hold the whole 64 x 48 image, though
// neither does alone. The 300-wide cases put edges on, beside and across multiples of 64. An empty
// query counts as covered even on an empty mask.
TEST(CoverMask, ReportsCoveredOnlyWhatOneRectHoldsWhole) {
    // Past kMaxCells a bit stands for a square of pixels (2 x 2 at 5000 x 3000).
    const MaskCase cases[] = {
        {"Inside", 64, 48, {{3, 4, 30, 20}}, {3, 4, 30, 20}, true},
        {"OnePixelOut", 64, 48, {{3, 4, 30, 20}}, {3, 4, 31, 20}, false},
        {"TwoRectsMeeting", 64, 48, {{0, 0, 17, 48}, {17, 0, 64, 48}}, {0, 0, 64, 48}, true},
        {"TwoRectsWithAGap", 64, 48, {{0, 0, 17, 48}, {18, 0, 64, 48}}, {10, 0, 30, 2}, false},
        {"NothingYet", 64, 48, {}, {0, 0, 1, 1}, false},
        {"AcrossWords", 300, 8, {{3, 0, 250, 8}}, {3, 2, 250, 8}, true},
        {"AcrossWordsOneShortAtTheStart", 300, 8, {{3, 0, 250, 8}}, {2, 0, 200, 8}, false},
        {"AcrossWordsOneShortAtTheEnd", 300, 8, {{3, 0, 250, 8}}, {70, 0, 251, 8}, false},
        {"WordEdges", 300, 8, {{64, 0, 128, 8}}, {64, 0, 128, 8}, true},
        {"WordEdgesAndOneMore", 300, 8, {{64, 0, 128, 8}}, {64, 0, 129, 8}, false},
        {"HolesInTheMiddleWord",
         300,
         8,
         {{0, 0, 100, 8}, {101, 0, 300, 8}},
         {10, 0, 290, 8},
         false},
        {"RowsNotAllCovered", 300, 8, {{0, 0, 300, 3}, {0, 4, 300, 8}}, {0, 0, 300, 8}, false},
        {"EmptyQuery", 64, 48, {}, {5, 5, 5, 9}, true},
        {"CoarseInsideWholeCells", 5000, 3000, {{1, 1, 101, 101}}, {2, 2, 100, 100}, true},
        {"CoarseCellsPartlyOut", 5000, 3000, {{1, 1, 101, 101}}, {1, 1, 100, 100}, false},
        {"CoarseLastHalfCell", 4999, 2999, {{4990, 0, 4999, 10}}, {4997, 0, 4999, 10}, true},
        {"CoarseWholeImage", 4999, 2999, {{0, 0, 4999, 2999}}, {0, 0, 4999, 2999}, true},
    };
    // With 2 x 2 cells, a cell is marked only when the cover holds all of it. {1, 1, 101, 101} has
    // just pixel 1 of cell 0 and pixel 100 of cell 50, so cells 1 to 49 are marked. The query from
    // 2 to 100 fits them; the one from 1 to 100 needs cell 0 and is refused although its pixels
    // are covered. At width 4999 the last cell has a single column inside the image and is marked
    // by that alone.
    for (const MaskCase& c : cases) {
        engine::CoverMask mask(c.width, c.height);
        for (glm::ivec4 r : c.covers)
            mask.cover(r);
        EXPECT_EQ(mask.covers(c.query), c.covered) << c.name;
    }
}

struct MagnifiedCase {
    const char* name;
    int textureWidth, textureHeight;
    // opaque speaks of the texels only and is handed on to the magnified call as it is; the tint
    // may still be see-through.
    bool flat, opaque;
    glm::vec4 rect, texels, tint;
};

// A texture of one colour, or of different texels, opaque or half see-through;
// the atlas case reads a one-colour corner of a busy texture.
std::unique_ptr<Texture> texels(const MagnifiedCase& c) {
    auto t = std::make_unique<Texture>(c.textureWidth, c.textureHeight);
    for (int y = 0; y < c.textureHeight; ++y)
        for (int x = 0; x < c.textureWidth; ++x) {
            // These four texels have one colour in every texture, so the texel rect {0, 0, 2, 2}
            // is flat even where the rest varies.
            const bool corner = x < 2 && y < 2;
            const uint8_t a = c.opaque ? 255 : 120;
            if (c.flat || corner)
                t->setPixel(x, y, {30, 60, 90, a});
            else
                t->setPixel(x, y, {uint8_t(20 * x), uint8_t(35 * y), uint8_t(7 * x * y), a});
        }
    return t;
}

TEST(MagnifiedSprites, DrawTheSamePixelsTheShorterWayInEveryBand) {
    const MagnifiedCase cases[] = {
        {"FlatOverTheWholeImage", 4, 4, true, false, {-20, -9, 90, 70}, {0, 0, 4, 4}, kWhite},
        {"FlatFlippedAndTinted",
         4,
         4,
         true,
         false,
         {50, 40, 3.3f, 2.7f},
         {4, 4, 0, 0},
         {0.5f, 0.9f, 0.2f, 0.6f}},
        {"FlatCornerOfAnAtlas", 6, 5, false, false, {5, 5, 40, 38}, {0, 0, 2, 2}, kWhite},
        {"OpaqueTexels",
         5,
         3,
         false,
         true,
         {2.5f, 1.2f, 58.7f, 41.9f},
         {0, 0, 5, 3},
         {0.7f, 1, 0.4f, 1}},
        {"OpaqueFlippedUpsideDown", 5, 3, false, true, {2, 42, 58, 1}, {5, 0, 0, 3}, kWhite},
        {"OpaqueButTintedSeeThrough",
         5,
         3,
         false,
         true,
         {2, 1, 58, 41},
         {0, 0, 5, 3},
         {1, 1, 1, 0.5f}},
        {"BlendedTexels", 5, 3, false, false, {2, 1, 58, 41}, {0, 0, 5, 3}, kWhite},
        {"OpaqueAtlasPart", 6, 5, false, true, {-3, 4, 50, 39}, {1, 1, 5, 4}, kWhite},
    };
    for (const MagnifiedCase& c : cases) {
        const auto texture = texels(c);
        PriorImage plain, shorter;
        // Five bands, one of them a single row (7 to 8). Each call gets the whole rect and draws
        // only its band's rows, so a route that worked out texels from the band's start rather
        // than the rect's would show up.
        const int cuts[] = {0, 7, 8, 20, 31, kHeight};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            Rasterizer(plain.target(), cuts[i], cuts[i + 1])
                .drawSpriteRect(c.rect, *texture, c.texels, c.tint);
            Rasterizer(shorter.target(), cuts[i], cuts[i + 1])
                .drawMagnifiedSpriteRect(c.rect, *texture, c.texels, c.tint, c.opaque);
        }
        EXPECT_TRUE(shorter.pixels == plain.pixels) << c.name;
        EXPECT_FALSE(plain.pixels == PriorImage().pixels) << c.name << " draws nothing";
    }
}

}  // namespace
