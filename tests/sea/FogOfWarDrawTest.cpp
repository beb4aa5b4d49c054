// The fog as the software renderer draws it: hidden cells darken the sea
// below them, cleared cells let it show unchanged.
#include <gtest/gtest.h>

#include <string>

#include "assembly/GameApp.h"
#include "engine/render/RenderFixture.h"
#include "sea/CameraForSea.h"
#include "sea/FogOfWar.h"
#include "sea/SeaMapObj.h"

namespace {

// 40 x 40 pixels over a 4 x 4 unit view: ten pixels a unit, cell (0, 0)
// under pixels 15..24 of the middle row.
class FogOfWarDraw : public RenderFixture {
protected:
    FogOfWarDraw() : RenderFixture(40, 40) {
        city::GameApp::install();
        auto& seaObject = engine::SceneObject::create("Sea");
        sea_ = &seaObject.addComponent<city::SeaMapObj>();
        // As wide as the view, so the following camera stays at the origin.
        sea_->setMapWidth(2);
        sea_->setMapHeight(2);
        sea_->player = engine::Ref<engine::SceneObject>(engine::SceneObject::create("Ship"));
        sprite("Water", flat(kWater), {0, 0, 0}, 8.0f);
        engine::Camera& eye = camera("Eye", 2.0f);
        fog_ = &eye.sceneObject().addComponent<city::FogOfWar>();
        fog_->revealRadius = 0.5f;
        controller_ = &eye.sceneObject().addComponent<city::CameraForSea>();
        controller_->seaMapObj = engine::Ref<city::SeaMapObj>(sea_);
    }

    void frame() {
        runtime_.step(1.0 / 60.0);
        render().renderFrame();
    }
    static std::string text(const Rgba& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
               "," + std::to_string(c[3]);
    }
    static bool isWater(const Rgba& c) { return c == kWater; }
    // The fog's colour over the water, within rounding.
    static bool isFogged(const Rgba& c) {
        return c[0] < 20 && c[1] < 25 && c[2] > 60 && c[2] < 85 && c[3] == 255;
    }

    static constexpr Rgba kWater{0, 0, 255, 255};
    city::SeaMapObj* sea_ = nullptr;
    city::FogOfWar* fog_ = nullptr;
    city::CameraForSea* controller_ = nullptr;
};

TEST_F(FogOfWarDraw, HiddenCellsDarkenTheSeaAndClearedOnesShowIt) {
    frame();
    EXPECT_TRUE(isWater(screenPixel(20, 20))) << text(screenPixel(20, 20));
    EXPECT_TRUE(isFogged(screenPixel(30, 20))) << text(screenPixel(30, 20));
    EXPECT_TRUE(isFogged(screenPixel(10, 20))) << text(screenPixel(10, 20));

    sea_->player->placement().setPosition({1.0f, 0.0f, 0.0f});
    controller_->SetShipDir();
    frame();
    EXPECT_TRUE(isWater(screenPixel(30, 20))) << "the ship cleared (1, 0)";
    EXPECT_TRUE(isWater(screenPixel(20, 20))) << "and (0, 0) stays clear";
    EXPECT_TRUE(isFogged(screenPixel(10, 20)));

    fog_->Reinitialize();
    render().renderFrame();
    EXPECT_TRUE(isWater(screenPixel(10, 20))) << "nothing is drawn until the sea is taken again";
    frame();
    EXPECT_TRUE(isFogged(screenPixel(20, 20))) << "a fresh fog hides (0, 0) again";
    EXPECT_TRUE(isWater(screenPixel(30, 20)));
}

}  // namespace
