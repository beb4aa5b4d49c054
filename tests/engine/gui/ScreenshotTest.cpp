#include "PackageFixture.h"

#include <array>

#include "engine/gui/Graph.h"
#include "engine/gui/Image.h"
#include "engine/gui/Loader.h"
#include "engine/gui/StagePainter.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

using Rgba = std::array<int, 4>;

Ref<Texture> flat(Rgba c, int w = 2, int h = 2) {
    auto t = Texture::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->setPixel(x, y, {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
    return t;
}

// A 64 x 32 screen cleared grey by a camera, with the stage drawn over it.
class StageScreenshot : public PackageFixture {
protected:
    StageScreenshot() { greyScreen(64, 32); }

    Rgba at(int x, int y) {
        const auto p = render_->screen().pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    Image& image(const char* name, Rgba colour, glm::vec2 pos, glm::vec2 size, Group* parent) {
        auto& i = make<Image>(name, pos, size);
        i.setTexture(flat(colour));
        (parent ? *parent : static_cast<Group&>(stage())).addChild(i);
        return i;
    }
};

constexpr Rgba kGrey{51, 51, 51, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

TEST_F(StageScreenshot, DrawsImagesLoadersAndMasksOverTheCameras) {
    addMain();
    // Red square top-left; a half-transparent one beside it.
    image("red", kRed, {0, 0}, {8, 8}, nullptr);
    image("faint", kRed, {8, 0}, {8, 8}, nullptr).setAlpha(0.5f);
    // A loader showing the package's bg (its pattern has texel (0, 0) black-ish).
    auto& pic = make<Loader>("pic", {16, 0}, {8, 6});
    pic.setUrl("ui://Main/bg");
    stage().addChild(pic);
    // Green under a mask that is opaque only on its left half, and the reverse.
    auto half = Texture::create(2, 1);
    half->setPixel(0, 0, {255, 255, 255, 255});
    half->setPixel(1, 0, {0, 0, 0, 0});
    for (bool reversed : {false, true}) {
        auto& group =
            make<Group>(reversed ? "hidden" : "shown", {reversed ? 48.f : 32.f, 0}, {16, 8});
        stage().addChild(group);
        image("fill", kGreen, {0, 0}, {16, 8}, &group);
        auto& mask = make<Image>("mask", {0, 0}, {16, 8});
        mask.setTexture(half);
        group.addChild(mask);
        mask.makeMask(reversed);
    }
    // A loader in error shows the error sign unless it is hidden.
    Loader::setErrorSignUrl("ui://Main/star");
    auto& broken = make<Loader>("broken", {0, 16}, {8, 8});
    broken.setUrl("ui://Main/none");
    stage().addChild(broken);
    auto& quiet = make<Loader>("quiet", {8, 16}, {8, 8});
    quiet.setUrl("ui://Main/none");
    quiet.setShowErrorSign(false);
    stage().addChild(quiet);
    // Hidden and turned elements.
    image("hidden", kRed, {16, 16}, {8, 8}, nullptr).setVisible(false);
    auto& turned = image("turned", kRed, {40, 20}, {16, 4}, nullptr);
    turned.setPivot({0.5f, 0.5f});
    turned.setRotation(90.0f);

    render_->renderFrame();
    const glm::vec4 bgTexel = [&] {
        const auto p = Packages::instance().itemAsset("ui://Main/bg").as<Texture>()->pixel(7, 5);
        return glm::vec4(p[0], p[1], p[2], p[3]);
    }();
    struct Pixel {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const std::vector<Pixel> pixels = {
        {"red image", 4, 4, kRed},
        {"half alpha over grey", 12, 4, {153, 26, 26, 255}},
        {"below the images", 4, 12, kGrey},
        {"mask shows its left half", 35, 4, kGreen},
        {"mask hides its right half", 44, 4, kGrey},
        {"reversed mask hides its left half", 51, 4, kGrey},
        {"reversed mask shows its right half", 60, 4, kGreen},
        {"invisible image", 20, 20, kGrey},
        {"sign hidden", 12, 20, kGrey},
        {"turned image spans rows", 48, 29, kRed},
        {"turned image leaves its unturned ends", 41, 22, kGrey},
    };
    // Within one level: blends round to nearest or down depending on the path.
    for (const auto& p : pixels) {
        const Rgba got = at(p.x, p.y);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.expected[c], 1) << p.what << " channel " << c;
    }
    // The loader's last pixel is the texture's last texel over the grey.
    const Rgba shown = at(23, 5);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], 51 + (bgTexel[c] - 51) * bgTexel.w / 255.0f, 1.0f) << c;
    EXPECT_EQ(at(24, 5), kGrey);
    // The error sign is the star sprite: not the grey background.
    EXPECT_NE(at(4, 20), kGrey);
    // Masks and hidden elements are not drawn as themselves.
    EXPECT_EQ(stage().painter().drawnCount(), 7);
}

}  // namespace
}  // namespace engine::gui

namespace engine::gui {
namespace {

// Rows shared out among threads give the picture one thread draws.
TEST_F(StageScreenshot, BandsOnThreadsDrawTheSamePicture) {
    render_->setRenderThreads(4);
    for (int i = 0; i < 12; ++i) {
        auto& img = image("tile", {40 * (i % 4), 20 * i, 255 - 20 * i, 200}, {i * 5.0f, i * 2.5f},
                          {9, 7}, nullptr);
        img.setScale({1.0f + (i % 3) * 0.5f, 1.0f});
        if (i % 4 == 3) img.setRotation(30.0f);
    }
    auto one = RenderTarget::create(64, 32, 0);
    auto banded = RenderTarget::create(64, 32, 0);
    stage().painter().paint(stage(), *one, nullptr);
    // Any drawing at all is worth a band here, so the rows are shared out.
    stage().painter().setPixelsPerBand(1);
    stage().painter().paint(stage(), *banded, &render_->workers());
    EXPECT_EQ(stage().painter().bandCount(), 4);
    EXPECT_EQ(stage().painter().drawnCount(), 12);
    EXPECT_EQ(one->pixels(), banded->pixels());
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            drawn += one->pixel(x, y)[3] > 0;
    EXPECT_GT(drawn, 300);
}

}  // namespace
}  // namespace engine::gui

namespace engine::gui {
namespace {

// A scene object far from the main camera, shown in the UI by graphs: a red
// 10 x 10 pixel sprite centred on the object, and a child sprite.
TEST_F(StageScreenshot, GraphsShowSceneObjectsClippedByMasksWhenSwitchedSo) {
    auto& held = SceneObject::create("held");
    held.placement().setPosition({1000, 1000, 0});
    held.addComponent<SpriteDrawable>().sprite =
        Sprite::create(flat(kRed, 10, 10), {0, 0, 10, 10}, {0.5f, 0.5f});
    auto& child = SceneObject::create("child", &held.placement());
    child.addComponent<SpriteDrawable>().sprite =
        Sprite::create(flat(kGreen, 2, 2), {0, 0, 2, 2}, {0.5f, 0.5f});
    child.setActive(false);

    auto& plain = make<Graph>("plain", {0, 0}, {20, 20});
    EXPECT_EQ(plain.hold(Ref<SceneObject>(held)).renderers().size(), 2u);
    stage().addChild(plain);
    auto half = Texture::create(2, 1);
    half->setPixel(0, 0, {255, 255, 255, 255});
    half->setPixel(1, 0, {0, 0, 0, 0});
    Graph* graphs[2];
    for (int clipped = 0; clipped < 2; ++clipped) {
        auto& group = make<Group>("masked", {clipped ? 44.f : 22.f, 0}, {20, 20});
        stage().addChild(group);
        auto& graph = make<Graph>("graph", {0, 0}, {20, 20});
        graph.hold(Ref<SceneObject>(held)).setClippedByMasks(clipped == 1);
        group.addChild(graph);
        auto& mask = make<Image>("mask", {0, 0}, {20, 20});
        mask.setTexture(half);
        group.addChild(mask);
        mask.makeMask();
        graphs[clipped] = &graph;
    }
    render_->renderFrame();
    struct Pixel {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const std::vector<Pixel> pixels = {
        {"sprite in the middle", 10, 10, kRed},
        {"around the sprite", 2, 2, kGrey},
        {"inactive child not drawn", 10, 10, kRed},
        {"unclipped graph, masked half", 22 + 12, 10, kRed},
        {"clipped graph, open half", 44 + 7, 10, kRed},
        {"clipped graph, masked half", 44 + 12, 10, kGrey},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.expected) << p.what;
    // The main camera, far from the object, drew none of it.
    EXPECT_EQ(at(32, 28), kGrey);

    child.setActive(true);
    render_->renderFrame();
    EXPECT_EQ(at(10, 10), kGreen);
    held.setActive(false);
    graphs[0]->release();
    render_->renderFrame();
    EXPECT_EQ(at(10, 10), kGrey);
    EXPECT_EQ(at(22 + 7, 10), kGrey);
}

}  // namespace
}  // namespace engine::gui
