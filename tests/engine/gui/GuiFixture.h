/*
 * Gives UI tests a running engine without a window loop of their own: tests step the runtime by
 * hand and find the stage ready. The constructor sizes the display before building the systems on
 * top of the runtime, and the destructor takes them down in a fixed order. Shared registries are
 * emptied there too, so that one test's packages and hooks do not reach the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetStore.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"

// A runtime on a small screen with a render system, a tween runner and a UI
// stage; packages, bundles and assets are dropped afterwards.
class GuiFixture : public ::testing::Test {
protected:
    explicit GuiFixture(int width = 200, int height = 100) {
        runtime_.display().setSize(width, height);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
        tweens_ = std::make_unique<engine::tween::TweenRunner>(runtime_);
        stage_ = std::make_unique<engine::gui::Stage>(runtime_);
    }
    // Members of derived fixtures are already destroyed when this runs. The loader hooks may
    // capture such a fixture, so they are dropped before the stage and anything else that could
    // call them. The scene is cleared while the render system still exists, and runtime_ is
    // destroyed last because it is declared first.
    ~GuiFixture() override {
        engine::gui::Loader::setExternalLoad(nullptr);
        engine::gui::Loader::setExternalFree(nullptr);
        engine::gui::Loader::setErrorSignUrl({});
        stage_.reset();
        engine::gui::Packages::instance().clear();
        engine::gui::Extensions::instance().clear();
        tweens_.reset();
        runtime_.scene().clear();
        render_.reset();
        engine::AssetBundle::unloadAllAssetBundles(true);
        engine::AssetStore::instance().clear();
    }

    engine::gui::Stage& stage() { return *stage_; }

    // A width x height screen that a camera clears grey, for the stage to be
    // drawn over and read back.
    void greyScreen(int width, int height) {
        runtime_.display().setSize(width, height);
        runtime_.step();
        // Each call creates another camera, so a test needs to call this only once.
        auto& object = engine::SceneObject::create("Camera");
        object.placement().setPosition({0, 0, -10});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setBackgroundColor({0.2f, 0.2f, 0.2f, 1});
    }

    // The element is not added to any parent; a test that wants it on the stage has to add it.
    template <class T>
    T& make(const std::string& name, glm::vec2 position, glm::vec2 size) {
        T& element = engine::gui::Stage::create<T>();
        element.setName(name);
        element.setPosition(position);
        element.setSize(size);
        return element;
    }

    engine::Runtime runtime_;
    std::unique_ptr<engine::RenderSystem> render_;
    std::unique_ptr<engine::tween::TweenRunner> tweens_;
    std::unique_ptr<engine::gui::Stage> stage_;
};
