// The hub: touch filters, areas, the loop stage, and recognisers changing
// while it ticks.
#include <stdexcept>

#include "GestureFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine::gesture::testing {
namespace {

class Hub : public GestureFixture {
protected:
    // Added to the hub before the tap, so filters are asked about the pan first. Both recognisers
    // report to the fixture's log.
    std::shared_ptr<PanRecogniser> pan = watch(std::make_shared<PanRecogniser>(), "pan");
    std::shared_ptr<TapRecogniser> tap = watch(std::make_shared<TapRecogniser>(), "tap");
};

TEST_F(Hub, FilterIsAskedForEachRecogniserAboutToReceiveANewTouch) {
    std::vector<std::string> asked;
    // Refuses the pan any touch that begins left of x = 50. Touch 3 starts at 20 and later passes
    // 50, but the filter is not asked again, so the pan stays without it.
    hub.addTouchFilter([&](GestureRecogniser& g, const Touch& touch) {
        asked.push_back(std::string(g.kind() == GestureKind::Pan ? "pan" : "tap") + " " +
                        std::to_string(touch.fingerId));
        return !(g.kind() == GestureKind::Pan && touch.position.x < 50);
    });
    play({"down 3 20 100", "move 3 60 100", "move 3 80 100", "up 3 80 100"});
    EXPECT_EQ(asked, (std::vector<std::string>{"pan 3", "tap 3"}));  // once, when it began
    EXPECT_EQ(log, (std::vector<std::string>{"tap failed"}));        // the pan never saw it
    EXPECT_EQ(pan->touchCount(), 0);

    // Touch 4 begins at 100, so the pan gets it. The 40 units of movement fail the tap, and the
    // pan begins after that.
    play({"down 4 100 100", "move 4 140 100", "up 4 140 100"});
    EXPECT_EQ(log,
              (std::vector<std::string>{"tap failed", "tap failed", "pan began", "pan ended"}));
}

// The shape the touch dispatcher gives it: touches over a touchable area are
// withheld from every gesture, and a tap gesture being fed one is told so.
TEST_F(Hub, FilterWithholdingTouchesOverAPanelKeepsTapsAndPansOffTheMap) {
    const ScreenArea panel{{0, 0}, {200, 100}};
    std::vector<std::string> touchedPanel;
    hub.addTouchFilter([&](GestureRecogniser& g, const Touch& touch) {
        if (!panel.contains(touch.position)) return true;
        // Recorded for the tap alone, so each touch gives one entry although the filter is asked
        // about both recognisers.
        if (g.kind() == GestureKind::Tap) touchedPanel.push_back(point(touch.position));
        return false;
    });
    play({"down 0 50 50", "up 0 50 50"});
    // This touch slides off the panel to (300, 300) but stays withheld to its end, because the
    // decision was made where it began.
    play({"down 0 50 50", "move 0 150 80", "move 0 300 300", "up 0 300 300"});
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(touchedPanel, (std::vector<std::string>{"(50,50)", "(50,50)"}));

    play({"down 0 500 500", "up 0 500 500"});
    EXPECT_EQ(log, (std::vector<std::string>{"pan failed", "tap ended"}));
}

TEST_F(Hub, RemovedFilterAndThrowingFilterLetTouchesThrough) {
    // The returned handle is what removes this filter later; a lambda could not be compared to
    // find it.
    const auto refuse = hub.addTouchFilter([](GestureRecogniser&, const Touch&) { return false; });
    play({"down 0 50 50", "up 0 50 50"});
    EXPECT_EQ(log, std::vector<std::string>{});
    hub.removeTouchFilter(refuse);
    // An exception from a filter counts as consent, so the touch reaches both recognisers as if
    // there were no filter.
    hub.addTouchFilter(
        [](GestureRecogniser&, const Touch&) -> bool { throw std::runtime_error("broken"); });
    play({"down 0 50 50", "up 0 50 50"});
    EXPECT_EQ(log, (std::vector<std::string>{"pan failed", "tap ended"}));
}

TEST_F(Hub, FilterThatDropsTheRecogniserItIsAskedAboutLeavesItWithoutTouches) {
    // Removes the pan in the middle of the offer and still answers yes. The hub must see that the
    // pan is gone and not hand it the touch, including the second one that begins in the same
    // frame.
    hub.addTouchFilter([&](GestureRecogniser& g, const Touch&) {
        if (&g == pan.get()) hub.remove(*pan);
        return true;
    });
    play({"down 0 10 10; down 1 30 10", "move 0 60 10; move 1 80 10", "up 0 60 10; up 1 80 10"});
    EXPECT_EQ(pan->touchCount(), 0);
    EXPECT_EQ(pan->state(), GestureState::Possible);
    EXPECT_EQ(log, (std::vector<std::string>{"tap failed"}));
}

TEST_F(Hub, AreaDisabledAndWaitingRecognisersAreNotOffered) {
    int asked = 0;
    // The comma operator counts the call and then returns true.
    hub.addTouchFilter([&](GestureRecogniser&, const Touch&) { return ++asked, true; });
    pan->setArea(ScreenArea{{0, 0}, {100, 100}});
    tap->setEnabled(false);
    // (150, 150) lies outside the pan's 100 by 100 area and the tap is disabled, so both are
    // passed over before the filter is asked.
    play({"down 0 150 150", "up 0 150 150"});
    EXPECT_EQ(asked, 0);
    play({"down 0 50 50", "move 0 70 50"});
    EXPECT_EQ(asked, 1);
    // A second touch joins the running pan (it follows up to 10); the
    // disabled tap is still not asked.
    play({"down 1 60 60", "up 0 70 50; up 1 60 60"});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"pan began", "pan ended"}));
}

// Disabling cancels the pan at once, without waiting for a tick, and drops its touch. The rest of
// that touch goes unseen, and after enabling, a new touch is needed to begin again.
TEST_F(Hub, DisablingARunningRecogniserCancelsItAndItStartsAfreshLater) {
    play({"down 0 100 100", "move 0 130 100"});
    ASSERT_EQ(pan->state(), GestureState::Began);
    pan->setEnabled(false);
    EXPECT_EQ(pan->state(), GestureState::Cancelled);
    EXPECT_EQ(pan->touchCount(), 0);
    play({"move 0 160 100", "up 0 160 100"});
    pan->setEnabled(true);
    play({"down 1 100 100", "move 1 130 100", "up 1 130 100"});
    EXPECT_EQ(log, (std::vector<std::string>{"tap failed", "pan began", "pan cancelled",
                                             "tap failed", "pan began", "pan ended"}));
}

TEST_F(Hub, HandlersMayRemoveAndAddRecognisersAndThrowWithoutStoppingTheTick) {
    auto late = std::make_shared<TapRecogniser>();
    // Without this the two taps would compete for the last touch, and one could keep the other
    // from being recognised.
    late->allowTogether(*tap);
    // Replaces the handler set by `watch`, so it has to write to the log itself. It removes its
    // own recogniser while the hub is ticking, adds another, then throws; the tick must survive
    // all three.
    pan->setUpdateHandler([&](GestureRecogniser& g) {
        log.push_back("pan " + std::string(stateName(g.state())));
        hub.remove(*pan);
        hub.add(late);
        throw std::runtime_error("handler failed");
    });
    play({"down 0 100 100", "move 0 130 100"});
    EXPECT_EQ(log, (std::vector<std::string>{"tap failed", "pan began"}));
    EXPECT_FALSE(hub.contains(*pan));
    EXPECT_EQ(pan->state(), GestureState::Possible);  // dropped without a report
    EXPECT_EQ(pan->touchCount(), 0);
    EXPECT_EQ(late->touchCount(), 0);  // joined after the touch began
    play({"up 0 130 100", "down 1 10 10", "up 1 10 10"});
    EXPECT_EQ(late->tapTouches(), 1);
    // The original tap and the late one; the pan was removed.
    EXPECT_EQ(hub.count(), 2);
}

TEST_F(Hub, RecogniserDroppedByTheGestureItBeatsDoesNotBegin) {
    // The tap fails in the same tick in which the pan would begin, and its handler removes the pan
    // at that moment. The hub must notice this before it starts the pan, so no "pan began" appears
    // even though the touch keeps moving.
    tap->setFailHandler([&](GestureRecogniser&) {
        log.push_back("tap failed");
        hub.remove(*pan);
    });
    play({"down 0 100 100", "move 0 130 100", "move 0 160 100", "up 0 160 100"});
    EXPECT_EQ(log, (std::vector<std::string>{"tap failed"}));
    EXPECT_EQ(pan->state(), GestureState::Possible);
}

// Records what the recogniser's state is when the component's hooks run.
class StateProbe : public SwitchableComponent {
public:
    void update() override { seen.push_back("update " + std::string(stateName(pan->state()))); }
    void lateUpdate() override { seen.push_back("late " + std::string(stateName(pan->state()))); }
    // Must be set before the first frame, because both hooks read it without a check.
    std::shared_ptr<PanRecogniser> pan;
    std::vector<std::string> seen;
};

TEST_F(Hub, TicksAfterUpdateAndBeforeLateUpdateWithTheFramesTouches) {
    auto& probe = SceneObject::create("probe").addComponent<StateProbe>();
    probe.pan = pan;
    play({"down 0 100 100"});
    // Drops what the frame of the press recorded, leaving only the frame in which the pan begins.
    probe.seen.clear();
    play({"move 0 120 100"});
    // `update` still sees the old state and `lateUpdate` the new one, so the hub ticks between
    // them with the touches of that same frame.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"update possible", "late began"}));
}

TEST_F(Hub, SharedInstanceLastsAsLongAsTheHub) {
    EXPECT_EQ(&GestureHub::current(), &hub);
    {
        // A hub made on a runtime becomes the current one, and the earlier hub takes over again
        // when it is destroyed.
        Runtime other;
        GestureHub second(other);
        EXPECT_EQ(&GestureHub::current(), &second);
    }
    EXPECT_EQ(&GestureHub::current(), &hub);
    auto kept = std::make_shared<PanRecogniser>();
    {
        // Made without a runtime, so nothing ticks it but the direct call below.
        GestureHub byHand;
        byHand.add(kept);
        byHand.tick({Touch{7, {1, 1}, {0, 0}, TouchPhase::Began}}, 0.0);
        EXPECT_EQ(kept->touchCount(), 1);
        // A recogniser belongs to one hub at a time: adding it here takes it out of the other hub
        // and drops the touch it was following.
        hub.add(kept);  // moves over
        EXPECT_FALSE(byHand.contains(*kept));
        EXPECT_EQ(kept->touchCount(), 0);
    }
    // Still holds after the other hub has been destroyed.
    EXPECT_TRUE(hub.contains(*kept));
}

// Uses no fixture, because the fixture's own hub would be the current one.
TEST(HubWithoutRuntime, CurrentThrowsWhenNoneIsAttached) {
    EXPECT_EQ(GestureHub::currentOrNull(), nullptr);
    EXPECT_THROW(GestureHub::current(), std::logic_error);
}

}  // namespace
}  // namespace engine::gesture::testing
