/*
 * Covers a component that shows a 3D model inside the user interface. Loading makes an instance of
 * a template, places it relative to the component and hands it to the object holder behind the
 * component's graph, which draws it into an image. The component owns that instance: a new load,
 * DisposeModel or disposing the component destroys it, while Release merely detaches it from the
 * graph. The cases hold instances in Ref handles so they can see when one is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiPackageFixture.h"
#include "engine/assets/Sprite.h"
#include "engine/gui/Graph.h"
#include "engine/gui/ObjectHolder.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "ui/Ex3DHolder.h"

namespace city {
namespace {

using engine::Ref;
using engine::SceneObject;

// A holder 80 x 60 with its pivot at (0.5, 1) and its "holder" graph, and a
// model template far away in the world: a red 10 x 10 pixel sprite.
class ModelHolders : public UiPackageFixture {
protected:
    // The graph is added under kHolderChild before construct() runs, so that the component can
    // find it there.
    ModelHolders() {
        holder_ = &make<Ex3DHolder>("holder3d", {10, 10}, {80, 60});
        holder_->setPivot({0.5f, 1.0f});
        auto& graph = make<engine::gui::Graph>(Ex3DHolder::kHolderChild, {0, 0}, {20, 20});
        holder_->addChild(graph);
        stage().addChild(*holder_);
        holder_->construct();
        auto red = engine::Texture::create(10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                red->setPixel(x, y, {255, 0, 0, 255});
        model_ = &SceneObject::create("model");
        model_->placement().setPosition({3000, 3000, 0});
        model_->addComponent<engine::SpriteDrawable>().sprite =
            engine::Sprite::create(red, {0, 0, 10, 10}, {0.5f, 0.5f});
    }

    Ex3DHolder* holder_ = nullptr;
    SceneObject* model_ = nullptr;
};

TEST_F(ModelHolders, ShowAModelThroughTheGraphClippedByMasks) {
    SceneObject* shown = holder_->show(*model_, {2, 2, 2}, {0, 0, 0});
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, model_) << "an instance, not the template";
    EXPECT_EQ(holder_->Model(), shown);
    // The position is the pivot times the size with y pointing up: 0.5 * 80 = 40 and -(1 * 60) =
    // -60. The depth is 1000 until SetZ changes it.
    EXPECT_EQ(holder_->ModelPosition(), glm::vec3(40, -60, 1000));
    EXPECT_EQ(holder_->ModelScale(), glm::vec3(2, 2, 2));
    engine::gui::ObjectHolder* wrapper = holder_->holder()->holder();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->object().get(), shown);
    EXPECT_TRUE(wrapper->clippedByMasks());
    EXPECT_EQ(wrapper->renderers().size(), 1u);
    // The graph's image shows the model, centred.
    engine::RenderTarget* image = wrapper->draw(20, 20);
    // The image is 20 x 20, so (10, 10) is its middle. The template stands at (3000, 3000), and
    // red here shows that its place in the world does not matter.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(10, 10), (engine::Texture::Pixel{255, 0, 0, 255}));

    // A new load takes its own angles.
    shown = holder_->show(*model_, {1, 1, 1}, {0, 30, 0});
    EXPECT_NEAR(holder_->ModelEulerAngles().y, 30.0f, 1e-3f);
    holder_->SetZ(5);
    EXPECT_EQ(holder_->ModelPosition(), glm::vec3(40, -60, 5));
    holder_->ModelVisible(false);
    EXPECT_FALSE(shown->isActive());
}

// Right-to-left layout turns a requested scale of (1, 1, 1) into (1, 1, -1); x and y are
// unchanged.
TEST_F(ModelHolders, EveryLoadReplacesTheModelAndRightToLeftMirrorsDepth) {
    const std::vector<std::pair<bool, glm::vec3>> cases{{false, {1, 1, 1}}, {true, {1, 1, -1}}};
    std::vector<Ref<SceneObject>> shown;
    for (const auto& [rtl, scale] : cases) {
        stage().setRightToLeft(rtl);
        shown.emplace_back(holder_->show(*model_, {1, 1, 1}, {0, 0, 0}));
        EXPECT_EQ(holder_->ModelScale(), scale) << rtl;
    }
    EXPECT_FALSE(shown[0]) << "the first model is destroyed by the second load";
    EXPECT_TRUE(shown[1]);
    EXPECT_EQ(holder_->holder()->holder()->object().get(), shown[1].get());
    // Release comes first to show that the two steps are separate: the graph's holder is gone
    // while the model lives on, and DisposeModel can still find and destroy it.
    holder_->Release();
    EXPECT_EQ(holder_->holder()->holder(), nullptr);
    EXPECT_TRUE(shown[1]) << "releasing keeps the model";
    holder_->DisposeModel();
    EXPECT_FALSE(shown[1]);
    EXPECT_EQ(holder_->Model(), nullptr);
    EXPECT_TRUE(model_->isActive()) << "the template is untouched";
}

TEST_F(ModelHolders, AFailedLoadIsLoggedWithTheRequestedAddressAndReportsNone) {
    engine::log::ScopedCapture log;
    // Starting with a non-null entry makes the reported null stand out, and a size of 2 proves
    // that the callback ran exactly once, before SetModel returned.
    std::vector<SceneObject*> reported{model_};
    holder_->SetModel(
        "models/car@car", {1, 1, 1}, {0, 0, 0}, false,
        [&](SceneObject* made) { reported.push_back(made); }, true, "models/van@van");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], nullptr);
    bool named = false;
    for (const auto& entry : log->entries())
        named |= entry.level == engine::log::Level::Error &&
                 entry.text.find("load bundle fail:models/car@car") != std::string::npos;
    // The error must name the first address, models/car@car, and not the other one passed at the
    // end.
    EXPECT_TRUE(named);
    EXPECT_EQ(holder_->Model(), nullptr);
}

TEST_F(ModelHolders, APackageComponentBoundToTheClassFindsItsGraph) {
    addPackage("ui/ext");
    // The first callback creates the object as an Ex3DHolder; the second calls construct() on the
    // built component, when its children are there to be looked up.
    engine::gui::Extensions::instance().set(
        "ui://Ext/Box",
        []() -> engine::gui::Group& { return engine::gui::Stage::create<Ex3DHolder>(); },
        [](engine::gui::Group& built) { static_cast<Ex3DHolder&>(built).construct(); });
    auto* box =
        dynamic_cast<Ex3DHolder*>(&engine::gui::Packages::instance().createObject("ui://Ext/Box"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->holder(), nullptr);
    EXPECT_EQ(box->holder()->size(), glm::vec2(60, 40));
    box->show(*model_, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(box->holder()->holder()->object().get(), box->Model());
}

// No DisposeModel call is needed beforehand: dispose takes the model down with the component.
TEST_F(ModelHolders, DisposingTheComponentDestroysItsModel) {
    Ref<SceneObject> shown(holder_->show(*model_, {1, 1, 1}, {0, 0, 0}));
    ASSERT_TRUE(shown);
    holder_->dispose();
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace city
