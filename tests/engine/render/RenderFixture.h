/*
 * Gives render tests a runtime and a render system on a small screen, with short ways to fill the
 * scene and read pixels back. A test creates a camera and objects, calls render().renderFrame(),
 * then compares screenPixel() with an Rgba. Objects go into the current scene and assets into a
 * shared store, so the destructor empties both.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using Rgba = std::array<int, 4>;

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
}

// A runtime with a render system on a small screen, and helpers that build
// cameras and sprites whose texels are one flat colour.
class RenderFixture : public ::testing::Test {
protected:
    explicit RenderFixture(int width = 8, int height = 8) {
        // The display gets its size before the render system is built on the runtime.
        runtime_.display().setSize(width, height);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
    }
    ~RenderFixture() override {
        // The order matters: scene objects go while the render system still exists, and the asset
        // store, which outlives the fixture, is emptied last so that nothing carries over to the
        // next test.
        runtime_.scene().clear();
        render_.reset();
        engine::AssetStore::instance().clear();
    }

    engine::RenderSystem& render() { return *render_; }

    // An orthographic camera at z = -10 whose view is `size` units high.
    engine::Camera& camera(const std::string& name = "Camera", float size = 1.0f) {
        auto& object = engine::SceneObject::create(name);
        object.placement().setPosition({0, 0, -10});
        auto& cam = object.addComponent<engine::Camera>();
        cam.setOrthographic(true);
        // The size is half the view's height: 1 shows 2 units, or 4 pixels per unit on the default
        // 8 x 8 screen.
        cam.setOrthographicSize(size);
        cam.setBackgroundColor({0, 0, 0, 1});
        return cam;
    }

    // A texture of `w` x `h` texels of one colour.
    static engine::Ref<engine::Texture> flat(Rgba c, int w = 1, int h = 1) {
        // Channels are cut to a byte below, so they must lie between 0 and 255.
        auto texture = engine::Texture::create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texture->setPixel(x, y,
                                  {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
        return texture;
    }

    // A sprite renderer showing a whole texture, centred, `units` world units wide.
    engine::SpriteDrawable& sprite(const std::string& name, engine::Ref<engine::Texture> texture,
                                   glm::vec3 position = {0, 0, 0}, float units = 2.0f) {
        auto& object = engine::SceneObject::create(name);
        object.placement().setPosition(position);
        const float w = static_cast<float>(texture->width());
        const float h = static_cast<float>(texture->height());
        // Unscaled, w texels span w / kPixelsPerUnit units. For 2 units and w = 4 the scale is
        // kPixelsPerUnit / 2. Height uses the same scale, so a 4 x 2 texture becomes 2 by 1 units.
        const float scale = units * engine::SpriteDrawable::kPixelsPerUnit / w;
        object.placement().setLocalScale({scale, scale, 1});
        auto& renderer = object.addComponent<engine::SpriteDrawable>();
        renderer.sprite = engine::Sprite::create(texture, {0, 0, w, h}, {0.5f, 0.5f});
        return renderer;
    }

    static Rgba pixel(const engine::Texture& image, int x, int y) {
        auto p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    Rgba screenPixel(int x, int y) { return pixel(render_->screen(), x, y); }

    engine::Runtime runtime_;
    // Declared after runtime_, which it is built on, so it is also destroyed first.
    std::unique_ptr<engine::RenderSystem> render_;
};
