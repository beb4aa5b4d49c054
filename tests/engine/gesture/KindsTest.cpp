// Each kind's own settings: tap limits, long-press travel, swipe strokes.
#include "GestureFixture.h"

namespace engine::gesture::testing {
namespace {

// One tap script for the suite below. An entry of touches is either a wait of some steps or the
// events of one step, with a semicolon joining events that happen together. The log must equal
// reports exactly, so an extra report fails the case as surely as a lacking one.
struct TapCase {
    const char* name;
    int minTouches, maxTouches;
    std::vector<std::string> touches;
    std::vector<std::string> reports;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of raw bytes, so it has to stay in the namespace of TapCase.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class Taps : public GestureFixture, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, RecogniseWithinTheirLimits) {
    auto tap = std::make_shared<TapRecogniser>();
    tap->setTouchLimits(GetParam().minTouches, GetParam().maxTouches);
    tap->setMaxDuration(0.25);
    tap->setMaxDistance(15);
    watch(tap, "tap", [](const TapRecogniser& g) {
        return " at" + point(g.focus()) + " n=" + std::to_string(g.tapTouches());
    });
    play(GetParam().touches);
    EXPECT_EQ(log, GetParam().reports);
}

// Cases sit right at the limits set in the test. Moving from (10,10) to (19,22) is 9 across and 12
// up, exactly 15 and still a tap, while 16 fails. Three touches at x 10, 20 and 30 released
// together report their mean, 20; two released one after the other report the place of the last,
// with n still 2.
const TapCase kTapCases[] = {
    {"InTime", 1, 1, {"down 0 10 10", "wait 14", "up 0 10 10"}, {"tap ended at(10,10) n=1"}},
    {"TooSlow", 1, 1, {"down 0 10 10", "wait 15", "up 0 10 10"}, {"tap failed"}},
    {"WithinItsDistance",
     1,
     1,
     {"down 0 10 10", "move 0 19 22", "up 0 19 22"},
     {"tap ended at(19,22) n=1"}},
    {"TravelledTooFar", 1, 1, {"down 0 10 10", "move 0 10 26", "up 0 10 26"}, {"tap failed"}},
    {"TwoTouchesForAOneTouchTap",
     1,
     1,
     {"down 0 10 10", "down 1 30 10", "up 0 10 10; up 1 30 10"},
     {"tap failed"}},
    {"TwoTouchesOfATwoTouchTap",
     2,
     2,
     {"down 0 10 10", "down 1 30 10", "up 0 10 10", "up 1 30 10"},
     {"tap ended at(30,10) n=2"}},
    {"OneTouchOfATwoTouchTap", 2, 2, {"down 0 10 10", "up 0 10 10"}, {"tap failed"}},
    {"AnyCountUpToTen",
     1,
     10,
     {"down 0 10 10; down 1 20 10; down 2 30 10", "up 0 10 10; up 1 20 10; up 2 30 10"},
     {"tap ended at(20,10) n=3"}},
};

INSTANTIATE_TEST_SUITE_P(Limits, Taps, ::testing::ValuesIn(kTapCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Kinds : public GestureFixture {};

TEST_F(Kinds, LongPressFailsWhenMovedEarlyAndFollowsFreelyOnceBegun) {
    auto press = std::make_shared<LongPressRecogniser>();
    press->setMinDuration(0.1);
    watch(press, "long", [](const LongPressRecogniser& g) { return " at" + point(g.focus()); });
    // The move of 15 units comes before the 0.1 s are over, so the press fails and the wait that
    // follows cannot revive it.
    play({"down 0 10 10", "move 0 25 10", "wait 10", "up 0 25 10"});
    // Six steps of 1/60 s make up the 0.1 s, so the press begins at its first place; the 50 units
    // moved afterwards are followed instead of failing it.
    play({"down 0 10 10", "wait 6", "move 0 60 10", "up 0 60 10"});
    EXPECT_EQ(log, (std::vector<std::string>{"long failed", "long began at(10,10)",
                                             "long executing at(60,10)", "long ended at(60,10)"}));
}

TEST_F(Kinds, SwipeFollowsItsOwnCoordinatesAndTellsItsDirection) {
    auto swipe = std::make_shared<SwipeRecogniser>();
    // The handler receives the base type, so position and velocity are read through the captured
    // pointer. Capturing it by reference also keeps the recogniser from owning itself through its
    // own handler.
    swipe->setUpdateHandler([&](GestureRecogniser&) {
        // Like a UI element that works in its own coordinates.
        if (swipe->state() == GestureState::Began) swipe->setPosition({0, 0});
        log.push_back(std::string(stateName(swipe->state())) + " " + point(swipe->position()) +
                      " v=" + point(swipe->velocity()));
    });
    hub.add(swipe);
    // The step to 110 begins the swipe and the handler zeroes its position there. The next step
    // adds (30,-5), which over 1/60 s is a velocity of (1800,-300). Release keeps the position but
    // reports no velocity.
    play({"down 0 100 100", "move 0 110 100", "move 0 140 95", "move 0 170 90", "up 0 170 90"});
    EXPECT_EQ(log, (std::vector<std::string>{
                       "began (0,0) v=(0,0)", "executing (30,-5) v=(1800,-300)",
                       "executing (60,-10) v=(1800,-300)", "ended (60,-10) v=(0,0)"}));
    EXPECT_EQ(swipe->direction(), SwipeDirection::Right);

    log.clear();
    play({"down 0 100 100", "move 0 100 80", "up 0 100 80"});
    EXPECT_EQ(swipe->direction(), SwipeDirection::None);  // shorter than its minimum
    // A stroke of 80 units counts where the one of 20 did not. Falling y means Down, so y grows
    // upwards in these touches.
    play({"down 0 100 100", "move 0 100 80", "move 0 100 20", "up 0 100 20"});
    EXPECT_EQ(swipe->direction(), SwipeDirection::Down);
}

TEST_F(Kinds, PinchZoomSpeedStretchesEachFactor) {
    auto pinch = std::make_shared<PinchRecogniser>();
    pinch->setZoomSpeed(0.5f);
    pinch->setThreshold(15);
    watch(pinch, "pinch", [](const PinchRecogniser& g) {
        return " x" + number(g.scale()) + " total x" + number(g.totalScale());
    });
    // The touches are 100 apart, then 110, 120 and 140. A change of 10 is under the threshold of
    // 15, and 20 begins the pinch at factor 1. The next raw factor is 140/120 = 1.16667; half
    // speed keeps half of what exceeds 1, giving 1.08333. The end reports factor 1 but keeps the
    // total.
    play({"down 0 100 100; down 1 200 100", "move 1 210 100", "move 1 220 100", "move 1 240 100",
          "up 0 100 100; up 1 240 100"});
    EXPECT_EQ(log, (std::vector<std::string>{"pinch began x1 total x1",
                                             "pinch executing x1.08333 total x1.08333",
                                             "pinch ended x1 total x1.08333"}));
}

}  // namespace
}  // namespace engine::gesture::testing
