/*
 * Guards the renderer as a whole by drawing a small fixed scene, writing it to a PNG and comparing
 * the decoded file with a stored picture, within a tolerance. Going through the file covers the
 * PNG writer as well as the drawing. A second test checks that a failed write is reported. Setting
 * CITY_UPDATE_FIXTURES replaces the stored picture with the new one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderFixture.h"
#include "engine/assets/Image.h"
#include "engine/assets/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/ScreenCapture.h"

using namespace engine;

namespace {

const std::filesystem::path kExpected =
    std::filesystem::path(CITY_FIXTURES) / "fixtures" / "small_scene.png";

// A file that cannot be opened gives an empty vector, not an error, so the caller notices only
// when decoding.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Screenshot : public RenderFixture {
protected:
    // The stored picture and the pixel budget in the comparison depend on this size; change them
    // together.
    Screenshot() : RenderFixture(96, 64) {}

    // A checkerboard backdrop, a tinted sprite, a turned translucent one, a
    // flipped two-colour one and a mesh with a colour per corner.
    void buildScene() {
        Camera& cam = camera("Main", 2.0f);
        cam.sceneObject().setTag(Camera::kMainCameraTag);
        cam.setBackgroundColor({0.1f, 0.1f, 0.2f, 1.0f});

        auto checker = Texture::create(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                checker->setPixel(x, y,
                                  (x + y) % 2 ? Texture::Pixel{200, 200, 200, 255}
                                              : Texture::Pixel{90, 90, 90, 255});
        // Drawn before the sprites, so the translucent one has something to blend with.
        sprite("checker", checker, {0, 0, 5}, 5.0f).setDrawOrder(-1);

        sprite("tinted", flat({255, 255, 255, 255}), {-2, 1, 0}, 1.0f).color = {1, 0.5f, 0, 1};
        SpriteDrawable& turned = sprite("turned", flat({0, 128, 255, 160}), {0, 0, 0}, 1.5f);
        turned.placement().setAngles({0, 0, 30});

        auto pair = Texture::create(2, 1);
        pair->setPixel(0, 0, {255, 0, 0, 255});
        pair->setPixel(1, 0, {0, 255, 0, 255});
        SpriteDrawable& flipped = sprite("flipped", pair, {2, 1, 0}, 1.0f);
        // The two colours make the flip visible: green ends up on the left and red on the right.
        flipped.flipX = true;

        auto mesh = Mesh::create("corners");
        mesh->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
        // Matched to the vertices by index: red lower left, green upper left, blue upper right,
        // white lower right.
        mesh->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
        // Two triangles sharing the diagonal from corner 0 to corner 2, both wound the same way.
        mesh->triangles = {0, 1, 2, 2, 3, 0};
        auto& object = SceneObject::create("mesh");
        object.placement().setPosition({2, -1, 0});
        object.addComponent<MeshHolder>().mesh = mesh;
        auto& r = object.addComponent<MeshDrawable>();
        r.setBaseMaterial(Material::create("Unlit/Color"));
        r.material()->setDrawOrder(3100);
    }
};

TEST_F(Screenshot, OfASmallSceneMatchesTheExpectedPicture) {
    buildScene();
    render().renderFrame();
    const auto file = std::filesystem::path(CITY_BUILD_DIR) / "render-small-scene.png";
    std::string error;
    ASSERT_TRUE(ScreenCapture::writePng(render(), file, &error)) << error;
    // The copy happens before the comparison, so a run with the variable set, even to an empty
    // value, compares the picture with itself.
    if (std::getenv("CITY_UPDATE_FIXTURES"))
        std::filesystem::copy_file(file, kExpected,
                                   std::filesystem::copy_options::overwrite_existing);

    auto shot = Image::decode(readFile(file));
    auto expected = Image::decode(readFile(kExpected));
    ASSERT_TRUE(shot);
    ASSERT_TRUE(expected) << kExpected;
    // The loop below indexes both images with one offset, so the sizes must agree first.
    ASSERT_EQ(shot->width, expected->width);
    ASSERT_EQ(shot->height, expected->height);
    // Rounding may move a channel by a step or two; a few edge pixels may differ more.
    int off = 0;
    for (size_t i = 0; i < shot->pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst =
                std::max(worst, std::abs(int(shot->pixels[i + c]) - int(expected->pixels[i + c])));
        // Counts a pixel once, by its worst channel: 200 against 203 passes, 200 against 204 does
        // not.
        off += worst > 3;
    }
    // 6144 pixels / 200 allows 30 of them to differ.
    EXPECT_LE(off, 96 * 64 / 200) << "pixels differing from " << kExpected << "; see " << file;
}

TEST_F(Screenshot, AnUnwritablePlaceIsReportedAndLeavesNoFile) {
    // Gives writePng a finished frame, leaving the absent directory as the reason to fail.
    render().renderFrame();
    const auto missing = std::filesystem::path(CITY_BUILD_DIR) / "no-such-dir" / "shot.png";
    std::string error;
    EXPECT_FALSE(ScreenCapture::writePng(render(), missing, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
