/*
 * Checks the element tree and the stage at its root: hit testing, child order, events for coming
 * onto and leaving the stage, timers, sound and masks. The hit tests build a small fixed layout in
 * SetUp and then compare tables of points with the name of the element found; "Stage" is the
 * answer when no other element takes the point. Several tests query, change the tree and query
 * again, so a result kept from before the change would show. The timer test steps the runtime by
 * fixed frame times, which makes the due moments predictable.
 */
#include "GuiFixture.h"

#include <string>
#include <vector>

#include "engine/audio/SoundSource.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

// A panel of parts at 200 x 100:
//   panel (10,10) 100x60, opaque
//     bg     (0,0) 100x60, untouchable image
//     row    (10,10) 40x20, untouchable group holding button "deep"
//     ok     (50,20) 30x20 button
//     ghost  (0,0) 100x60 invisible image over everything
//   turned (150,50) 40x20 image, pivot at its centre, turned 90 degrees
class HitTest : public GuiFixture {
protected:
    void SetUp() override {
        auto& panel = make<Group>("panel", {10, 10}, {100, 60});
        // An opaque group takes the points inside it that none of its children take; the cases
        // expecting "panel" depend on this.
        panel.setOpaque(true);
        stage().addChild(panel);
        panel.addChild(make<Image>("bg", {0, 0}, {100, 60})).setTouchable(false);
        auto& row = make<Group>("row", {10, 10}, {40, 20});
        row.setOpaque(true);
        row.addChild(make<Button>("deep", {0, 0}, {40, 20}));
        // Only the row's own flag is switched off. It is opaque and its button is still touchable,
        // so a hit on either would mean that the flag does not cover the children.
        row.setTouchable(false);
        panel.addChild(row);
        panel.addChild(make<Button>("ok", {50, 20}, {30, 20}));
        // Added last and therefore on top: if an invisible element took touches, it would win at
        // each point inside the panel.
        panel.addChild(make<Image>("ghost", {0, 0}, {100, 60})).setVisible(false);
        auto& turned = make<Image>("turned", {150, 50}, {40, 20});
        turned.setPivot({0.5f, 0.5f});
        // The unturned rect spans x 150 to 190 and y 50 to 70, with its centre at (170, 60).
        // Turned by 90 degrees it spans x 160 to 180 and y 40 to 80, so (170, 75) is inside only
        // when turned and (155, 60) only when not.
        turned.setRotation(90.0f);
        stage().addChild(turned);
    }
};

// A point and the name of the element that must be found there. The fixtures for wide screens and
// masks use it too.
struct HitCase {
    const char* what;
    glm::vec2 point;  // stage pixels
    const char* expected;
};

TEST_F(HitTest, FindsTheTopmostTouchableElement) {
    // Take the panel's corner (10, 10) off a point to get its place in the panel: (65, 35) becomes
    // (55, 25), within ok's 50 to 80 by 20 to 40. The panel ends at x 110, and that edge no longer
    // belongs to it.
    const std::vector<HitCase> cases = {
        {"button inside the panel", {65, 35}, "ok"},
        {"untouchable background falls to its opaque group", {15, 65}, "panel"},
        {"untouchable group hides its button", {25, 25}, "panel"},
        {"outside every element", {5, 95}, "Stage"},
        {"turned element inside its turned rect", {170, 75}, "turned"},
        {"inside the unturned rect only", {155, 60}, "Stage"},
        {"right edge is outside", {110, 40}, "Stage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stage().hitTest(c.point).name(), c.expected) << c.what;
}

TEST_F(HitTest, ScreenPointsCountFromTheBottom) {
    EXPECT_EQ(stage().hitTestScreen({65, 100 - 35}).name(), "ok");
    // The stage is 100 high, so a screen y of 90 becomes 100 - 90 = 10; x stays as it is.
    EXPECT_EQ(stage().screenToStage({3, 90}), glm::vec2(3, 10));
}

TEST_F(HitTest, FollowsChangesAfterTheFirstQuery) {
    auto& ok = *stage().childByPath("panel.ok");
    // The first query has to come before the changes, so that whatever the stage keeps for lookups
    // already exists and must follow them.
    ASSERT_EQ(&stage().hitTest({65, 35}), &ok);
    ok.setTouchable(false);
    EXPECT_EQ(stage().hitTest({65, 35}).name(), "panel");
    ok.setTouchable(true);
    ok.setPosition({0, 0});
    // At (0, 0) in the panel the button covers x 10 to 40 and y 10 to 30 of the stage, so it is
    // found at (15, 15) and its old place falls back to the panel.
    EXPECT_EQ(stage().hitTest({15, 15}).name(), "ok");
    EXPECT_EQ(stage().hitTest({65, 35}).name(), "panel");
    // The reference ok must not be used after this; the last check goes by name.
    ok.dispose();
    EXPECT_EQ(stage().hitTest({15, 15}).name(), "panel");
}

using Tree = GuiFixture;

std::vector<std::string> namesOf(const Group& group) {
    std::vector<std::string> names;
    for (int i = 0; i < group.childCount(); ++i)
        names.push_back(group.childAt(i)->name());
    return names;
}

TEST_F(Tree, KeepsChildrenInOrderAndFindsThemByNameAndPath) {
    auto& box = make<Group>("box", {}, {10, 10});
    box.addChild(make<Image>("a", {}, {}));
    box.addChild(make<Image>("c", {}, {}));
    box.addChildAt(make<Image>("b", {}, {}), 1);
    auto& inner = make<Group>("inner", {}, {});
    box.addChild(inner);
    inner.addChild(make<Image>("leaf", {}, {}));
    EXPECT_EQ(namesOf(box), (std::vector<std::string>{"a", "b", "c", "inner"}));
    EXPECT_EQ(box.childIndex(*box.childByName("c")), 2);
    // Moving c from index 2 to 0 shifts a and b up by one; inner, behind the old place, keeps its
    // index.
    box.setChildIndex(*box.childByName("c"), 0);
    EXPECT_EQ(namesOf(box), (std::vector<std::string>{"c", "a", "b", "inner"}));
    EXPECT_EQ(box.childByPath("inner.leaf")->parent(), &inner);
    EXPECT_EQ(box.childByPath("inner.none"), nullptr);
    // The element a is an image and has no children, so a path through it gives null instead of
    // failing.
    EXPECT_EQ(box.childByPath("a.leaf"), nullptr);

    Element& b = *box.childByName("b");
    // Removing only detaches: b stays alive without a parent, and a second removal reports false.
    EXPECT_TRUE(box.removeChild(b));
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(box.childIndex(b), -1);
    EXPECT_FALSE(box.removeChild(b));
    inner.addChild(b);  // a loose element can be added again
    EXPECT_EQ(namesOf(inner), (std::vector<std::string>{"leaf", "b"}));
}

TEST_F(Tree, RefusesCyclesAndFreesWhatIsDisposed) {
    auto& outer = make<Group>("outer", {}, {});
    auto& inner = make<Group>("inner", {}, {});
    outer.addChild(inner);
    // An ancestor, the group itself and the stage are each refused as a child, since the tree
    // would then contain itself.
    EXPECT_THROW(inner.addChild(outer), std::logic_error);
    EXPECT_THROW(inner.addChild(inner), std::logic_error);
    EXPECT_THROW(inner.addChild(stage()), std::logic_error);
    EXPECT_THROW(stage().dispose(), std::logic_error);
    EXPECT_FALSE(stage().isDestroyed());
    auto& leaf = inner.addNew<Image>();
    // These references go empty when their element is destroyed, which shows that disposing of
    // outer reaches leaf two levels down.
    Ref<Element> outerRef(outer), leafRef(leaf);
    const size_t loose = stage().looseCount();
    outer.dispose();
    EXPECT_FALSE(outerRef);
    EXPECT_FALSE(leafRef);
    // Three elements are freed but the count drops by one, because inner and leaf had parents and
    // only outer was loose.
    EXPECT_EQ(stage().looseCount(), loose - 1);
}

TEST_F(Tree, ReportsComingOntoAndLeavingTheStage) {
    std::vector<std::string> events;
    auto& box = make<Group>("box", {}, {});
    auto& leaf = box.addNew<Image>();
    box.setOnAddedToStage([&] { events.push_back("box+"); });
    box.setOnRemovedFromStage([&] { events.push_back("box-"); });
    leaf.setOnAddedToStage([&] { events.push_back("leaf+"); });
    leaf.setOnRemovedFromStage([&] { events.push_back("leaf-"); });
    stage().addChild(box);
    EXPECT_TRUE(leaf.onStage());
    auto& other = make<Group>("other", {}, {});
    stage().addChild(other);
    // Adding takes box straight from its old parent, without a removeChild() first. Both parents
    // are on the stage at that moment, so nothing is reported.
    other.addChild(box);  // stays on the stage: no event
    stage().removeChild(other);
    EXPECT_FALSE(leaf.onStage());
    stage().addChild(other);
    box.dispose();
    // When a tree is added or removed, the parent reports before its child. Disposing goes the
    // other way: leaf reports before box.
    EXPECT_EQ(events, (std::vector<std::string>{"box+", "leaf+", "box-", "leaf-", "box+", "leaf+",
                                                "leaf-", "box-"}));
}

using StageParts = GuiFixture;

TEST_F(StageParts, FollowsTheScreenAndHasItsCameraAndSound) {
    EXPECT_EQ(stage().size(), glm::vec2(200, 100));
    runtime_.display().setSize(320, 240);
    runtime_.step();
    EXPECT_EQ(stage().size(), glm::vec2(320, 240));
    SceneObject* camera = SceneObject::find(Stage::kCameraName);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, &stage().cameraObject());
    EXPECT_NE(camera->getComponent<Camera>(), nullptr);
    auto clip = SoundClip::create(Sound{1, 8000, std::vector<float>(800, 0.1f)}, "click");
    stage().playOnce(clip, 0.5f);
    EXPECT_EQ(stage().soundSource().oneShotCount(), 1u);
    // Stopping must also end what playOnce() started, not just a clip the source plays itself.
    stage().stopSound();
    EXPECT_FALSE(stage().soundSource().playing());
}

TEST_F(StageParts, RunsFrameTimersAndOneShotTimers) {
    int frames = 0, once = 0, cancelled = 0;
    const auto every = stage().everyFrame([&] { ++frames; });
    stage().after(0.05f, [&] { ++once; });
    const auto dropped = stage().after(0.01f, [&] { ++cancelled; });
    // The first cancel finds the timer; the second gets false because it is already gone.
    EXPECT_TRUE(stage().cancelTimer(dropped));
    EXPECT_FALSE(stage().cancelTimer(dropped));
    // Two frames of 0.02 s make 0.04 s, short of the 0.05 s delay. Three more bring it to 0.10 s,
    // and the one-shot has run once and not again.
    runtime_.stepFrames(2, 0.02);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(once, 0);
    runtime_.stepFrames(3, 0.02);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(cancelled, 0);
    // The one-shot timer left the list by itself after running, so just the frame timer remains.
    EXPECT_EQ(stage().timerCount(), 1u);
    stage().cancelTimer(every);
    runtime_.step();
    EXPECT_EQ(frames, 5);

    // An empty callback is refused when it is registered, not when the timer falls due.
    EXPECT_THROW(stage().everyFrame(nullptr), std::invalid_argument);
    EXPECT_THROW(stage().after(1.0f, nullptr), std::invalid_argument);
    stage().everyFrame([&] { ++frames; });
    // A delay of zero does not run the callback inside after(): it waits for a step, so
    // cancelTimers() can still drop it.
    stage().after(0.0f, [&] { ++once; });
    stage().cancelTimers();
    runtime_.step();
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(stage().timerCount(), 0u);
}

}  // namespace
}  // namespace engine::gui

namespace engine::gui {
namespace {

// On a full-size screen the hit test looks elements up by cell; elements as
// wide as the screen and those off its edges are found in their order too.
class WideHitTest : public GuiFixture {
protected:
    WideHitTest() : GuiFixture(1920, 1080) {}
};

TEST_F(WideHitTest, KeepsTheDrawingOrderAcrossCellsAndWideElements) {
    stage().addChild(make<Button>("small_under", {100, 100}, {20, 20}));
    auto& cover = make<Group>("cover", {0, 0}, {1920, 1080});
    cover.setOpaque(true);
    stage().addChild(cover);
    // Spans x 500 to 700, so the tested point (690, 520) lies near its far end. A lookup that knew
    // only the cell of its corner would miss it.
    stage().addChild(make<Button>("small_over", {500, 500}, {200, 30}));
    // Covers x -40 to 20 and y 1060 to 1120. It is found at (5, 1070) on the screen and also at
    // (-20, 1070), left of it.
    stage().addChild(make<Button>("off_edge", {-40, 1060}, {60, 60}));
    const std::vector<HitCase> cases = {
        {"under the cover", {110, 110}, "cover"},
        {"over the cover, across cells", {690, 520}, "small_over"},
        {"on the screen part of an element off the edge", {5, 1070}, "off_edge"},
        {"off the screen", {-20, 1070}, "off_edge"},
        {"off the screen, nothing there", {-20, 20}, "Stage"},
        {"the cover elsewhere", {1900, 20}, "cover"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stage().hitTest(c.point).name(), c.expected) << c.what;
    // Hiding the cover after the queries must bring back the button beneath it, which was added
    // first.
    cover.setVisible(false);
    EXPECT_EQ(stage().hitTest({110, 110}).name(), "small_under");
}

}  // namespace
}  // namespace engine::gui

namespace engine::gui {
namespace {

// A clipped view at 200 x 100:
//   view (20,20) 100x40, its mask "window" (0,0) 60x40
//     long  (0,0) 100x40 button, wider than the window
//     holed (0,0) 60x40 group, reversed mask "hole" (20,10) 20x20
//       inner (0,0) 60x40 button
class MaskedHitTest : public GuiFixture {
protected:
    void SetUp() override {
        auto& view = make<Group>("view", {20, 20}, {100, 40});
        stage().addChild(view);
        auto& window = view.addChild(make<Image>("window", {0, 0}, {60, 40}));
        view.addChild(make<Button>("long", {0, 0}, {100, 40}));
        // The mask is itself a child of the group it clips. The group holed is added after this
        // call and is clipped all the same.
        view.setMask(&window);
        auto& holed = make<Group>("holed", {0, 0}, {60, 40});
        view.addChild(holed);
        auto& hole = holed.addChild(make<Image>("hole", {20, 10}, {20, 20}));
        holed.addChild(make<Button>("inner", {0, 0}, {60, 40}));
        // Reversed, so the contents of holed show outside the hole and are cut away within it.
        holed.setMask(&hole, true);
        stage().addChild(make<Button>("under", {0, 0}, {200, 100}));
        // Added last but moved to the bottom. It fills the stage and so catches the points that
        // the masks above keep from their own buttons.
        stage().setChildIndex(*stage().childByName("under"), 0);
    }
};

TEST_F(MaskedHitTest, WhatAMaskHidesCannotBeTouched) {
    // In the view, (50, 40) is (30, 20), inside the hole's 20 to 40 by 10 to 30: inner is cut away
    // and long, below it, is found. (100, 40) becomes (80, 20), still on long but past the
    // window's width of 60.
    const std::vector<HitCase> cases = {
        {"inside the window, outside the hole", {25, 25}, "inner"},
        {"in the reversed hole: the wide button shows there", {50, 40}, "long"},
        {"the wide button beyond the window", {100, 40}, "under"},
        {"the mask itself takes no touch", {25, 25}, "inner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stage().hitTest(c.point).name(), c.expected) << c.what;
}

TEST_F(MaskedHitTest, AHiddenOrRemovedMaskClipsNothing) {
    auto& view = *static_cast<Group*>(stage().childByName("view"));
    view.childByName("window")->setVisible(false);
    EXPECT_EQ(stage().hitTest({100, 40}).name(), "long");
    view.childByName("window")->setVisible(true);
    EXPECT_EQ(stage().hitTest({100, 40}).name(), "under");
    // The window stays a child as an ordinary image, but it ends at 60 and so does not cover the
    // tested point.
    view.setMask(nullptr);
    EXPECT_EQ(stage().hitTest({100, 40}).name(), "long");
}

}  // namespace
}  // namespace engine::gui
