#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/render/ParticleDrawable.h"

using namespace engine;

namespace {

class Particles : public RenderFixture {
protected:
    Particles() : RenderFixture(16, 16) {}

    // One still particle of `size` units from a burst at the start.
    ParticleEmitter& still(glm::vec3 at, float size, glm::vec4 colour) {
        auto& object = SceneObject::create("sparks");
        object.placement().setPosition(at);
        auto& system = object.addComponent<ParticleEmitter>();
        system.loop = false;
        system.rate = 0;
        system.bursts = {{0.0f, 1.0f}};
        system.speed = 0;
        system.size = size;
        system.color = colour;
        system.lifetime = 10;
        object.addComponent<ParticleDrawable>();
        system.play();
        system.simulate(0.01f);
        return system;
    }
};

TEST_F(Particles, LiveParticlesDrawAsQuadsFacingTheCamera) {
    Camera& cam = camera("Camera", 2.0f);  // 4 units across 16 pixels
    ParticleEmitter& system = still({1, 1, 0}, 1.0f, {1, 0, 0, 1});
    ASSERT_EQ(system.count(), 1);
    render().renderFrame();
    // Centred at (1, 1): pixels 10 to 13 across, rows 2 to 5 from the top.
    EXPECT_EQ(screenPixel(11, 3), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(10, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(13, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(14, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(screenPixel(8, 8), (Rgba{0, 0, 0, 255}));

    // Turning the camera about its view axis turns the quad with it: still a
    // square on screen, around the particle's new screen place.
    cam.placement().setAngles({0, 0, 90});
    render().renderFrame();
    const glm::vec3 p = cam.worldToScreen({1, 1, 0});
    EXPECT_EQ(screenPixel(int(p.x), 16 - int(p.y) - 1), (Rgba{255, 0, 0, 255}));

    system.clear();
    render().renderFrame();
    EXPECT_EQ(screenPixel(int(p.x), 16 - int(p.y) - 1), (Rgba{0, 0, 0, 255}));
}

TEST_F(Particles, TheMaterialTintsAndTheObjectScaleSizesThem) {
    camera("Camera", 2.0f);
    ParticleEmitter& system = still({0, 0, 0}, 0.5f, {1, 1, 1, 1});
    auto* renderer = system.sceneObject().getComponent<ParticleDrawable>();
    renderer->material()->setColor({0, 1, 0, 1});
    system.placement().setLocalScale({4, 4, 4});  // 2 units: half the view
    render().renderFrame();
    EXPECT_EQ(screenPixel(4, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(11, 11), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(3, 8), (Rgba{0, 0, 0, 255}));
}

}  // namespace
