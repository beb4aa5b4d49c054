// World panels through a camera, the object pool, component extensions and
// UI swipes from injected touches.
#include <vector>

#include "PackageFixture.h"
#include "engine/gui/Button.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/GuiTypes.h"
#include "engine/gui/ObjectPool.h"
#include "engine/gui/UiSwipe.h"
#include "engine/gui/WorldPanel.h"
#include "engine/render/Camera.h"
#include "engine/scene/Input.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::gui {
namespace {

// A camera that shows one world unit as 100 screen pixels, so a panel at
// the origin covers the screen's middle at the UI's own scale.
class WorldPanels : public PackageFixture {
protected:
    WorldPanels() {
        runtime_.step();
        auto& eye = SceneObject::create("eye");
        eye.setTag(Camera::kMainCameraTag);
        eye.placement().setPosition({0, 0, -10});
        camera_ = &eye.addComponent<Camera>();
        camera_->setOrthographic(true);
        // This is half of the visible height, so one world unit fills the height of the 100-pixel
        // screen.
        camera_->setOrthographicSize(0.5f);
        camera_->setBackgroundColor({0, 0, 0, 1});
        addMain();
    }

    // The position is that of the panel's centre, which is why screenOver() measures from the
    // middle of the panel.
    WorldPanel& panel(const char* name, glm::vec2 at = {0, 0}) {
        auto& object = SceneObject::create(name);
        object.placement().setPosition({at.x, at.y, 0});
        auto& p = object.addComponent<WorldPanel>();
        p.setUrl("ui://Main/Panel");
        return p;
    }
    // The screen point (y up) over a UI pixel of a panel at `at`, 80 x 60.
    glm::vec2 screenOver(glm::vec2 uiPixel, glm::vec2 at = {0, 0}) {
        // Measures from the centre (40, 30) and turns y over, since UI pixels count down and the
        // world counts up. For a panel at the origin, UI pixel (20, 45) becomes world (-0.2,
        // -0.15) and then screen point (80, 35).
        const glm::vec3 world(at.x + (uiPixel.x - 40.0f) / 100.0f,
                              at.y + (30.0f - uiPixel.y) / 100.0f, 0.0f);
        return glm::vec2(camera_->worldToScreen(world));
    }
    glm::u8vec4 pixel(int x, int y) {
        const auto p = render_->screen().pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    // Set by the constructor; the camera belongs to its scene object and is not freed here.
    Camera* camera_ = nullptr;
};

TEST_F(WorldPanels, ShowsTheComponentAsTheStageWouldAtOnePixelAUnit) {
    // The same component on the stage, where the panel will show.
    auto& copy = Packages::instance().createObject("ui://Main/Panel");
    // An 80 x 60 component centred on a 200 x 100 screen starts at ((200 - 80) / 2, (100 - 60) /
    // 2) = (60, 20).
    copy.setPosition({60, 20});
    stage().addChild(copy);
    render_->renderFrame();
    // Filled row by row; the comparison below walks the pixels in the same order with a single
    // index.
    std::vector<glm::u8vec4> expected;
    for (int y = 20; y < 80; ++y)
        for (int x = 60; x < 140; ++x)
            expected.push_back(pixel(x, y));
    // Hidden so that the second picture holds the panel and not the copy in the same place.
    copy.setVisible(false);
    WorldPanel& shown = panel("sign");
    render_->renderFrame();
    int differing = 0, lit = 0;
    for (int y = 20, i = 0; y < 80; ++y)
        for (int x = 60; x < 140; ++x, ++i) {
            const glm::u8vec4 p = pixel(x, y);
            lit += p.r + p.g + p.b > 0;
            // The bytes are widened to int before subtracting, because 3 - 5 would wrap in an
            // unsigned channel. A pixel differs when any channel is more than 8 levels away.
            if (glm::any(glm::greaterThan(glm::abs(glm::ivec4(p) - glm::ivec4(expected[i])),
                                          glm::ivec4(8))))
                ++differing;
        }
    // At least half of the 4800 pixels must be lit, otherwise two black pictures would pass as
    // equal. The next check then lets fewer than 96 of them differ.
    EXPECT_GT(lit, 80 * 60 / 2);
    EXPECT_LT(differing, 80 * 60 / 50);
    // Nothing outside its rect.
    EXPECT_EQ(pixel(58, 50), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(pixel(100, 82), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(shown.content()->name(), "Panel");
    // A change shows in the next rendered frame.
    const glm::u8vec4 before = pixel(60 + 20, 20 + 45);
    // With both the button and the background hidden, nothing covers UI pixel (20, 45), so the
    // camera's black has to show there.
    shown.content()->childByName("ok")->setVisible(false);
    shown.content()->childByName("bg")->setVisible(false);
    render_->renderFrame();
    EXPECT_NE(pixel(60 + 20, 20 + 45), before);
    EXPECT_EQ(pixel(60 + 20, 20 + 45), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(WorldPanels, TapsFindItsElementsThroughTheCamera) {
    // Placed off the centre, so that a hit test which ignored the panel's position would miss.
    WorldPanel& sign = panel("sign", {0.5f, 0.1f});
    const struct {
        const char* what;
        glm::vec2 uiPixel;
        const char* expected;  // null for no hit
    } cases[] = {
        {"the button", {20, 45}, "ok"},
        {"the button's icon is part of it", {12, 42}, "ok"},
        {"the untouchable background", {70, 55}, nullptr},
        {"the loader", {52, 8}, "pic"},
        {"outside the panel", {90, 30}, nullptr},
    };
    for (const auto& c : cases) {
        Element* hit = sign.hitTest(screenOver(c.uiPixel, {0.5f, 0.1f}), *camera_);
        Element* owner = hit;
        // The hit may be an element deep inside the button, so this climbs to the nearest Button
        // or to "pic" before comparing names. It stops at the root when there is neither.
        while (owner && owner->parent() && !dynamic_cast<Button*>(owner) && owner->name() != "pic")
            owner = owner->parent();
        // A case that expects nothing checks the raw hit, as owner would be null in the same way.
        if (!c.expected)
            EXPECT_EQ(hit, nullptr) << c.what;
        else
            EXPECT_EQ(owner ? owner->name() : "none", c.expected) << c.what;
    }
    sign.sceneObject().setActive(false);
    // The first case found the button at this very point, so the null comes from the inactive
    // object.
    EXPECT_EQ(sign.hitTest(screenOver({20, 45}, {0.5f, 0.1f}), *camera_), nullptr);
}

TEST_F(WorldPanels, ASortingOrderTakesEffectAtOnceForDrawingAndTaps) {
    // Both panels stand at the origin and cover each other fully, so the sorting order alone
    // decides which one is seen and tapped.
    WorldPanel& lower = panel("lower");
    WorldPanel& upper = panel("upper");
    lower.setSortingOrder(1);
    upper.setSortingOrder(2);
    upper.color = {0, 0, 0, 1};  // draws black where it covers
    const glm::vec2 onOk = screenOver({20, 45});
    // The pixel over UI (45, 30), away from the button. Its red tells the blackened upper panel
    // from the lower one.
    const int x = 60 + 45, y = 20 + 30;
    render_->renderFrame();
    EXPECT_LT(pixel(x, y).r, 5);
    Element* first = WorldPanel::hitTestAll(onOk, *camera_);
    // Raised above the other panel's 2 with no step of the runtime between, only a render.
    lower.setSortingOrder(3);
    render_->renderFrame();
    EXPECT_GT(pixel(x, y).r, 20);
    Element* second = WorldPanel::hitTestAll(onOk, *camera_);
    EXPECT_NE(first, second);
    // Both panels show the same component, so names could not tell the hits apart; the pointers
    // can.
    EXPECT_EQ(second, lower.content()->childByName("ok"));
    EXPECT_EQ(first, upper.content()->childByName("ok"));
}

TEST_F(WorldPanels, AnAddressOfNoComponentIsRefusedAndTheOldOneStays) {
    WorldPanel& sign = panel("sign");
    Group* before = sign.content();
    // This address does exist, but as a picture and not a component; the next one names no item at
    // all.
    EXPECT_THROW(sign.setUrl("ui://Main/bg"), PackageError);
    EXPECT_THROW(sign.setUrl("ui://Main/none"), PackageError);
    // The same pointer as before, so the content was not rebuilt by the failed calls either.
    EXPECT_EQ(sign.content(), before);
    EXPECT_EQ(sign.url(), "ui://Main/Panel");
    // A bad scale is an argument error, not a PackageError, and callers that catch one will not
    // catch the other.
    EXPECT_THROW(sign.setPixelsPerUnit(0.0f), std::invalid_argument);
}

// A marker whose whole component is a button, as the map's markers show.
TEST_F(WorldPanels, AComponentThatIsAButtonIsTheRootItShowsAndTaps) {
    test::SourceTree tree;
    tree.text("m.json", R"({"name": "Marks", "items": [
        {"id": "Marker", "type": "component", "extension": "button", "title": "Go",
         "size": [40, 20], "children": [{"kind": "group", "name": "face", "size": [40, 20]}]}]})");
    // The slash in the bundle's name becomes a folder below the output directory, and the file is
    // loaded from there.
    tree.plan(R"({"ui/marks": [{"file": "m.json", "name": "package", "type": "text"}]})");
    ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok);
    Packages::instance().add(AssetBundle::loadFromFile((tree.out() / "ui/marks").string()));
    registerGuiTypes();
    auto& object = SceneObject::create("marker");
    auto& marker = object.addComponent<WorldPanel>();
    marker.setUrl("ui://Marks/Marker");
    // The button is the panel's content itself, not a child of some group around it.
    auto* button = dynamic_cast<Button*>(marker.content());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), "Go");
    EXPECT_EQ(button->childByName("face")->name(), "face");
    // The registered fields the map reads a panel by.
    const TypeInfo* type = TypeRegistry::instance().find<WorldPanel>();
    ASSERT_NE(type, nullptr);
    const FieldInfo* ui = type->findField("ui");
    ASSERT_NE(ui, nullptr);
    // The registered getter returns the very object that content() gives, not a copy.
    EXPECT_EQ(ui->get(marker).toObject().get(), button);
    // Written through the registry and read through the class, so both have to reach the same
    // value.
    type->findField("sortingOrder")->set(marker, Value(7));
    EXPECT_EQ(marker.sortingOrder(), 7);
    // The panel's centre (the 80 x 60 panel's middle is the marker's too).
    EXPECT_EQ(marker.hitTest(screenOver({40, 30}), *camera_), button);
}

using Pools = PackageFixture;

TEST_F(Pools, HandsBackWhatWasPutAndMakesMoreWhenEmpty) {
    addMain();
    ObjectPool pool;
    Element& a = pool.get("ui://Main/Row");
    stage().addChild(a);
    // The first row is still out, so the pool has to make another.
    Element& b = pool.get("ui://Main/Row");
    EXPECT_NE(&a, &b);
    // The row was on the stage; putting it back also takes it off.
    EXPECT_TRUE(pool.put(a));
    EXPECT_FALSE(a.onStage());
    // count() tells what lies in the pool, not what it has handed out.
    EXPECT_EQ(pool.count("ui://Main/Row"), 1u);
    EXPECT_EQ(&pool.get("ui://Main/Row"), &a);
    EXPECT_EQ(pool.count(), 0u);
    // Only what it handed out, and only once.
    auto& stranger = make<Image>("stranger", {}, {1, 1});
    EXPECT_FALSE(pool.put(stranger));
    EXPECT_TRUE(pool.put(b));
    // Accepting a second put would let the pool hand the same element to two callers.
    EXPECT_FALSE(pool.put(b));
    // A kept element disposed elsewhere is not handed out again.
    Ref<Element> kept(b);
    b.dispose();
    EXPECT_EQ(pool.count(), 0u);
    Element& c = pool.get("ui://Main/Row");
    EXPECT_FALSE(kept);
    EXPECT_EQ(c.name(), "Row");
    EXPECT_THROW(pool.get("ui://Main/none"), PackageError);
}

TEST_F(Pools, ClearingDisposesWhatItKeeps) {
    addMain();
    Ref<Element> row;
    {
        // The inner block ends the pool's life before the last check, while the Ref outside it
        // lives on.
        ObjectPool pool;
        row = Ref<Element>(pool.get("ui://Main/Row"));
        pool.put(*row);
        // Still alive while it is merely kept, so the null below is the work of the pool's
        // destructor.
        ASSERT_TRUE(row);
    }
    EXPECT_FALSE(row);
}

// A component that keeps a pool of its own, as a carousel does.
class PoolHolder : public Group {
public:
    // Lives and dies with its holder, so destroying the holder disposes the rows kept here.
    ObjectPool pool;
};

// The stage going takes its loose elements with it; one that keeps a pool
// disposes the pool's elements, loose on the same stage, while that happens.
TEST_F(Pools, AStageGoingTakesHoldersAndTheirPooledElementsAlike) {
    addMain();
    std::vector<Ref<Element>> rows;
    for (int i = 0; i < 40; ++i) {
        // Made without a parent, so the holders are loose and go when the stage does.
        auto& holder = engine::gui::Stage::create<PoolHolder>();
        for (int j = 0; j < 3; ++j) {
            // Each row is put back before the next get, which hands the same one out again. The
            // list therefore ends with 120 refs to 40 rows, one for each holder.
            Element& row = holder.pool.get("ui://Main/Row");
            rows.emplace_back(row);
            holder.pool.put(row);
        }
    }
    // From here on the fixture has no stage, so the rest of the test reads nothing but the refs.
    stage_.reset();
    for (const Ref<Element>& row : rows)
        EXPECT_FALSE(row);
}

// A component class of the game's own.
class Badge : public Group {
public:
    // Counted up by the hook, which makes a second call for the same object visible.
    int built = 0;
};

using ComponentExtensions = PackageFixture;

TEST_F(ComponentExtensions, MakeTheirOwnClassAndSeeItBuilt) {
    addMain();
    std::vector<int> childrenSeen;
    // The first function makes the object and the second runs on it once it is built.
    Extensions::instance().set(
        "ui://Main/Row", [] { return std::ref<Group>(Stage::create<Badge>()); },
        [&](Group& g) {
            // Recording the count at this moment shows that the children are already there when
            // the hook runs.
            childrenSeen.push_back(g.childCount());
            // The cast holds because the function above makes a Badge for this address.
            static_cast<Badge&>(g).built++;
        });
    auto* row = dynamic_cast<Badge*>(&Packages::instance().createObject("ui://Main/Row"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->built, 1);
    EXPECT_EQ(row->childByName("dot")->name(), "dot");
    // Rows nested in the panel's list are made by the extension too.
    auto& panel = static_cast<Group&>(Packages::instance().createObject("ui://Main/Panel"));
    EXPECT_NE(dynamic_cast<Badge*>(panel.childByPath("rows.r1")), nullptr);
    // Three calls, one for the row made directly and two for the rows in the panel's list, each
    // finding its one child.
    EXPECT_EQ(childrenSeen, (std::vector<int>{1, 1, 1}));
    // The hook refers to a local vector, so it has to leave the shared registry before the test
    // ends.
    EXPECT_TRUE(Extensions::instance().remove("ui://Main/Row"));
    EXPECT_EQ(dynamic_cast<Badge*>(&Packages::instance().createObject("ui://Main/Row")), nullptr);
    EXPECT_FALSE(Extensions::instance().has("ui://Main/Row"));
}

TEST_F(ComponentExtensions, AFailingHookLeavesNothingHalfMade) {
    addMain();
    // With no function to make the object, the row keeps its usual class and gets just the hook.
    Extensions::instance().set("ui://Main/Row", nullptr,
                               [](Group&) { throw std::runtime_error("hook failed"); });
    // An element left behind by the failed build would raise this count, as it would have no
    // parent.
    const size_t loose = stage().looseCount();
    EXPECT_THROW(Packages::instance().createObject("ui://Main/Row"), std::runtime_error);
    EXPECT_EQ(stage().looseCount(), loose);
    // The registry is shared between tests, and a hook left in it would throw in the next one that
    // makes a row.
    Extensions::instance().clear();
}

// Strokes at 200 x 100 over a strip at (20,30) 100x20 scaled twice.
class UiSwipes : public GuiFixture {
protected:
    UiSwipes() {
        strip_ = &make<Group>("strip", {20, 30}, {100, 20});
        strip_->setOpaque(true);
        strip_->setScale({2, 2});
        stage().addChild(*strip_);
        auto& knob = make<Image>("knob", {0, 0}, {10, 10});
        strip_->addChild(knob);
        // The swipe keeps working on this runtime and strip, and its handlers write to log_
        // through this.
        swipe_ = std::make_unique<UiSwipe>(runtime_, *strip_);
        swipe_->setOnBegin([this] { log_.push_back("begin"); });
        swipe_->setOnMove([this] { log_.push_back("move"); });
        swipe_->setOnEnd([this] { log_.push_back("end"); });
    }
    // Members are destroyed in reverse order, which would take log_ away before the swipe.
    // Resetting it here ends it while its handlers can still write.
    ~UiSwipes() override { swipe_.reset(); }
    // Stage points (y down) to screen points (y up).
    static glm::vec2 screen(glm::vec2 stagePoint) { return {stagePoint.x, 100 - stagePoint.y}; }

    Group* strip_ = nullptr;
    std::unique_ptr<UiSwipe> swipe_;
    std::vector<std::string> log_;
};

TEST_F(UiSwipes, FollowAStrokeInTheElementsOwnPixels) {
    // A starting value that strokes add to, not a point on the stage.
    swipe_->setPosition({100, 0});
    runtime_.input().touchBegan(3, screen({25, 35}));  // on the knob, inside the strip
    runtime_.step(0.1);
    EXPECT_TRUE(swipe_->active());
    // The strip starts at (20, 30) and is scaled by 2: ((25 - 20) / 2, (35 - 30) / 2) = (2.5,
    // 2.5).
    EXPECT_EQ(swipe_->localPosition(), glm::vec2(2.5f, 2.5f));
    runtime_.input().touchMoved(3, screen({45, 35}));
    runtime_.step(0.1);
    // Twenty stage pixels to the right are ten of the strip's own. Over a step of 0.1 s that makes
    // a velocity of 100.
    EXPECT_EQ(swipe_->delta(), glm::vec2(10, 0));
    EXPECT_NEAR(swipe_->velocity().x, 100.0f, 1e-3f);
    runtime_.input().touchMoved(3, screen({45, 55}));
    runtime_.step(0.1);
    // The start (100, 0) plus 10 across from the first move and 10 down from the second.
    EXPECT_EQ(swipe_->position(), glm::vec2(110, 10));
    runtime_.input().touchEnded(3, screen({45, 55}));
    runtime_.step(0.1);
    EXPECT_FALSE(swipe_->active());
    // The finger lifts where it last moved to, so the end brings no third move.
    EXPECT_EQ(log_, (std::vector<std::string>{"begin", "move", "move", "end"}));
}

TEST_F(UiSwipes, IgnoreStrokesThatBeginElsewhereAndOtherFingers) {
    // Begins left of and above the strip, then slides over it; where a stroke starts decides
    // whether it counts.
    runtime_.input().touchBegan(0, screen({5, 5}));
    runtime_.step(0.1);
    runtime_.input().touchMoved(0, screen({30, 40}));
    runtime_.step(0.1);
    EXPECT_FALSE(swipe_->active());
    // The first finger is still down, and must not keep a second one from starting a swipe.
    runtime_.input().touchBegan(1, screen({30, 40}));
    runtime_.step(0.1);
    // The other finger moves and lifts during the swipe. The log below shows neither a move nor an
    // early end.
    runtime_.input().touchMoved(0, screen({60, 40}));
    runtime_.input().touchEnded(0, screen({60, 40}));
    runtime_.step(0.1);
    EXPECT_TRUE(swipe_->active());
    runtime_.input().touchEnded(1, screen({30, 40}));
    runtime_.step(0.1);
    EXPECT_EQ(log_, (std::vector<std::string>{"begin", "end"}));
    // Hidden, it takes no stroke.
    strip_->setVisible(false);
    runtime_.input().touchBegan(2, screen({30, 40}));
    runtime_.step(0.1);
    EXPECT_FALSE(swipe_->active());
}

}  // namespace
}  // namespace engine::gui
