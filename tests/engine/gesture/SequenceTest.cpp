// State sequences of the map's four recognisers (pan, pinch, tap, long
// press) from scripted touches.
#include "GestureFixture.h"

namespace engine::gesture::testing {
namespace {

// One scripted run against four recognisers at once. Since they write to one log, reports fixes
// the order between them as well as the sequence of each.
struct Case {
    const char* name;
    // When false, pan and pinch exclude each other: whichever begins first makes the other fail.
    bool pinchWithPan;
    std::vector<std::string> touches;
    std::vector<std::string> reports;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Sequences : public GestureFixture, public ::testing::WithParamInterface<Case> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam can already be
    // used here. The recognisers are registered as pan, pinch, tap and long press, and the
    // expected logs were written for that order.
    Sequences() {
        auto pan = watch(std::make_shared<PanRecogniser>(), "pan", [](const PanRecogniser& g) {
            // The delta is the travel since the last report and the total is the travel since the
            // pan began; at the end the delta is zero and the total stays.
            return " d=" + point(g.delta()) + " t=" + point(g.total());
        });
        auto pinch = watch(std::make_shared<PinchRecogniser>(), "pinch",
                           [](const PinchRecogniser& g) { return " x" + number(g.scale()); });
        watch(std::make_shared<TapRecogniser>(), "tap", [](const TapRecogniser& g) {
            return " at" + point(g.focus()) + " n=" + std::to_string(g.tapTouches());
        });
        auto press = std::make_shared<LongPressRecogniser>();
        // This is 12 steps of 1/60 s, so the case that waits 14 steps becomes a long press and the
        // one that waits 3 stays a tap.
        press->setMinDuration(0.2);
        watch(press, "long", [](const LongPressRecogniser& g) { return " at" + point(g.focus()); });
        // One call on the pinch is enough for both orders of beginning: cases with the flag set
        // have pinch starting first as well as pan starting first.
        if (GetParam().pinchWithPan) pinch->allowTogether(*pan);
    }
};

TEST_P(Sequences, ReportInOrder) {
    play(GetParam().touches);
    EXPECT_EQ(log, GetParam().reports);
}

// Travel up to the start of a pan is not counted: it begins at 112, so reaching 120 gives 8. Pinch
// factors compare with the previous update: distances 100, 150 and 120 give 1.5 and 0.8. A pan
// follows the mean of its touches, but a new touch adds no travel. In
// PanNotAllowedWithPinchFailsIt the second touch shifts the mean from 120 to 160 unreported, and
// moving it to 260 brings the mean to 190, a delta of 30. Steps without movement, as in
// HeldStillPanReportsNothing, add no report.
const Case kCases[] = {
    {"QuickTouchIsATap",
     true,
     {"down 0 100 100", "wait 3", "up 0 100 100"},
     {"pan failed", "pinch failed", "long failed", "tap ended at(100,100) n=1"}},
    {"HeldTouchIsALongPressNotATap",
     true,
     {"down 0 100 100", "wait 14", "up 0 100 100"},
     {"pan failed", "pinch failed", "tap failed", "long began at(100,100)",
      "long ended at(100,100)"}},
    {"TravelUnderThePanThresholdStaysATap",
     true,
     {"down 0 100 100", "move 0 108 100", "up 0 108 100"},
     {"pan failed", "pinch failed", "long failed", "tap ended at(108,100) n=1"}},
    {"PanBeginsPastItsThreshold",
     true,
     {"down 0 100 100", "move 0 105 100", "move 0 112 100", "move 0 120 100", "up 0 120 100"},
     {"tap failed", "long failed", "pan began d=(0,0) t=(0,0)", "pan executing d=(8,0) t=(8,0)",
      "pan ended d=(0,0) t=(8,0)", "pinch failed"}},
    {"HeldStillPanReportsNothing",
     true,
     {"down 0 100 100", "move 0 120 100", "move 0 130 100", "wait 2", "move 0 130 90",
      "up 0 130 90"},
     {"tap failed", "long failed", "pan began d=(0,0) t=(0,0)", "pan executing d=(10,0) t=(10,0)",
      "pan executing d=(0,-10) t=(10,-10)", "pan ended d=(0,0) t=(10,-10)", "pinch failed"}},
    {"LostTouchCancelsARunningPan",
     true,
     {"down 0 100 100", "move 0 115 100", "move 0 125 100", "cancel 0 125 100"},
     {"tap failed", "long failed", "pan began d=(0,0) t=(0,0)", "pan executing d=(10,0) t=(10,0)",
      "pan cancelled d=(0,0) t=(10,0)", "pinch failed"}},
    {"PinchFactorsOfEachUpdate",
     true,
     {"down 0 100 100; down 1 200 100", "move 0 75 100; move 1 225 100",
      "move 0 90 100; move 1 210 100", "up 0 90 100; up 1 210 100"},
     {"pinch began x1", "tap failed", "long failed", "pinch executing x1.5", "pinch executing x0.8",
      "pan failed", "pinch ended x1"}},
    {"PinchWaitsForItsSecondTouch",
     true,
     {"down 0 100 100", "wait 2", "down 1 200 100", "move 1 300 100", "up 0 100 100; up 1 300 100"},
     {"tap failed", "long failed", "pinch began x1", "pan began d=(0,0) t=(0,0)",
      "pinch executing x2", "pan ended d=(0,0) t=(0,0)", "pinch ended x1"}},
    {"PinchAndPanRunTogether",
     true,
     {"down 0 100 100; down 1 200 100", "move 0 110 100; move 1 230 100",
      "move 0 120 100; move 1 260 100", "up 0 120 100; up 1 260 100"},
     {"pinch began x1", "tap failed", "long failed", "pan began d=(0,0) t=(0,0)",
      "pinch executing x1.2", "pan executing d=(20,0) t=(20,0)", "pinch executing x1.16667",
      "pan ended d=(0,0) t=(20,0)", "pinch ended x1"}},
    {"PinchNotAllowedWithPanFailsIt",
     false,
     {"down 0 100 100; down 1 200 100", "move 0 110 100; move 1 230 100",
      "move 0 120 100; move 1 260 100", "up 0 120 100; up 1 260 100"},
     {"pan failed", "pinch began x1", "tap failed", "long failed", "pinch executing x1.2",
      "pinch executing x1.16667", "pinch ended x1"}},
    {"PanNotAllowedWithPinchFailsIt",
     false,
     {"down 0 100 100", "move 0 120 100", "down 1 200 100", "move 1 260 100",
      "up 0 120 100; up 1 260 100"},
     {"pinch failed", "tap failed", "long failed", "pan began d=(0,0) t=(0,0)",
      "pan executing d=(30,0) t=(30,0)", "pan ended d=(0,0) t=(30,0)"}},
};

INSTANTIATE_TEST_SUITE_P(Map, Sequences, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::gesture::testing
