// The script surface of the gesture library: what scripts need to follow a
// gesture (state, focus, pan and pinch values) and to make their own.
#include <optional>

#include "engine/gesture/GestureBindings.h"
#include "engine/gesture/Gestures.h"
#include "engine/lua/Lua.h"

namespace engine::gesture {
namespace {

using lua::LuaFunction;

// A script function as a handler, held while the recogniser keeps it; it
// receives the recogniser (nil for one that is not shared, which no hub feeds).
GestureRecogniser::Handler scriptHandler(std::optional<LuaFunction> function) {
    auto call = lua::callback<GesturePtr>(std::move(function), lua::Calls::Every);
    // With no function to call, the empty handler returned here takes the place of the earlier
    // one, which is how a script clears it.
    if (!call) return {};
    // The pointer is looked up at each call instead of being captured: a captured shared pointer
    // would make the recogniser own a handler that owns the recogniser, and neither would be
    // freed. The locked pointer also keeps the recogniser alive until the script function returns.
    return [call](GestureRecogniser& gesture) { call(gesture.weak_from_this().lock()); };
}

// Gets a pointer that shares ownership with the existing owners, for the hub to register. Building
// a new shared_ptr from the reference would start a second, independent count and delete the
// object twice.
GesturePtr sharedOf(GestureRecogniser& gesture) {
    GesturePtr shared = gesture.weak_from_this().lock();
    // lock() gives null for an object no shared_ptr owns. Only Add comes through here; Remove and
    // Contains work on the plain reference and do not need shared ownership.
    if (!shared) throw std::invalid_argument("this recogniser cannot be shared with the hub");
    return shared;
}

// The numbers are written by hand and must equal the C++ enumerators' values, because the state,
// kind and direction properties hand scripts a plain static_cast to int. An enumerator inserted in
// the middle shifts those after it: a new one before Ended would make Ended 4, which scripts would
// read as Cancelled until this table is changed too.
void bindEnums(lua::ClassRegistry& classes) {
    classes.enumeration("GestureState",
                        {{"Possible", 0, "Waiting for touches that make it."},
                         {"Began", 1, "Just recognised."},
                         {"Executing", 2, "Recognised and moving."},
                         {"Ended", 3, "Finished (a tap: recognised)."},
                         {"Cancelled", 4, "Stopped before it finished."},
                         {"Failed", 5, "The touches did not make it."}},
                        "The states of a gesture recogniser.");
    classes.enumeration("GestureKind",
                        {{"Pan", 0, "A drag."},
                         {"Pinch", 1, "Two touches spreading or closing."},
                         {"Tap", 2, "A quick touch."},
                         {"LongPress", 3, "A touch held still."},
                         {"Swipe", 4, "A single-touch stroke."}},
                        "The kinds of gesture recognisers.");
    classes.enumeration("SwipeDirection",
                        {{"None", 0, "Too short to have one."},
                         {"Left", 1, "Towards smaller x."},
                         {"Right", 2, "Towards larger x."},
                         {"Up", 3, "Towards larger y."},
                         {"Down", 4, "Towards smaller y."}},
                        "The main direction of a swipe.");
}

// No constructor is bound, as the class is abstract: scripts create one of the kinds, whose
// definitions name this class as their base. A member meant for every kind belongs here.
void bindBase(lua::ClassRegistry& classes) {
    classes.define<GestureRecogniser>("GestureRecogniser")
        .doc("What every gesture recogniser shares: state, touches, focus and handlers.")
        .property("kind", [](const GestureRecogniser& g) { return static_cast<int>(g.kind()); })
        .doc("Its kind (GestureKind).")
        .property("state", [](const GestureRecogniser& g) { return static_cast<int>(g.state()); })
        .doc("Its state (GestureState).")
        .property("enabled", &GestureRecogniser::enabled, &GestureRecogniser::setEnabled)
        .doc("False to take no touches; disabling a running one cancels it.")
        .property("focus", &GestureRecogniser::focus)
        .doc("The centre of its touches in screen pixels at the last update.")
        .property("touchCount", &GestureRecogniser::touchCount)
        .doc("How many touches it follows.")
        .property("minTouches", &GestureRecogniser::minTouches)
        .doc("The fewest touches it needs.")
        .property("maxTouches", &GestureRecogniser::maxTouches)
        .doc("The most touches it follows.")
        .method("SetTouchLimits", &GestureRecogniser::setTouchLimits)
        .doc("Sets the fewest and most touches it follows.", {"minimum", "maximum"})
        .method("SetArea",
                [](GestureRecogniser& g, glm::vec2 min, glm::vec2 max) {
                    // The corners are stored as given and not sorted, so min has to be the bottom
                    // left one: with min (100, 100) and max (0, 0) no point is inside. The edges
                    // count as inside, so an area from (0, 0) to (200, 100) accepts a touch at
                    // exactly (200, 100).
                    g.setArea(ScreenArea{min, max});
                })
        .doc("Offers it only touches that begin inside a screen rectangle.", {"min", "max"})
        .method("ClearArea", &GestureRecogniser::clearArea)
        .doc("Offers it touches anywhere.")
        .method("AllowTogether", &GestureRecogniser::allowTogether)
        .doc("Lets it run at the same time as another recogniser.", {"other"})
        .method("MayRunWith", &GestureRecogniser::mayRunWith)
        .doc("True when it may run at the same time as the other.", {"other"})
        .method("SetUpdateHandler",
                [](GestureRecogniser& g, std::optional<LuaFunction> f) {
                    // There is one update handler per recogniser, so this also displaces one set
                    // from C++.
                    g.setUpdateHandler(scriptHandler(std::move(f)));
                })
        .doc(
            "Calls the function with the recogniser on every update; nil lets a function go "
            "that keeps the recogniser itself.",
            {"func"})
        .method("SetFailHandler",
                [](GestureRecogniser& g, std::optional<LuaFunction> f) {
                    // A separate slot from the update handler: clearing one leaves the other in
                    // place. A cancelled gesture is reported to the update handler, not to this
                    // one.
                    g.setFailHandler(scriptHandler(std::move(f)));
                })
        .doc("Calls the function with the recogniser when it fails; nil lets it go.", {"func"});
}

// The measured values are bound without a setter, since evaluate() computes them; the swipe's
// position is the exception. Pan and pinch thresholds go through setters that raise a negative
// value to 0.
void bindMoving(lua::ClassRegistry& classes) {
    classes.define<PanRecogniser>("PanRecogniser")
        .doc("A drag of one or more touches.")
        .base<GestureRecogniser>()
        .constructor<>()
        .doc("A pan recogniser with the default threshold.")
        .property("threshold", &PanRecogniser::threshold, &PanRecogniser::setThreshold)
        .doc("Pixels the touches travel before it begins.")
        .property("delta", &PanRecogniser::delta)
        .doc("Movement in pixels since the last update.")
        .property("total", &PanRecogniser::total)
        .doc("Movement in pixels since it began.");
    // totalScale multiplies the stretched factors, so it equals the fingers' own ratio only while
    // zoomSpeed is 1. At zoomSpeed 2, a spread going 100, 110, 121 px gives 1.2 twice and a total
    // of 1.44, against 1.21 for the fingers.
    classes.define<PinchRecogniser>("PinchRecogniser")
        .doc("Two touches spreading or closing.")
        .base<GestureRecogniser>()
        .constructor<>()
        .doc("A pinch recogniser that begins when the second touch comes down.")
        .property("threshold", &PinchRecogniser::threshold, &PinchRecogniser::setThreshold)
        .doc("Pixels their distance changes before it begins.")
        .property("zoomSpeed", &PinchRecogniser::zoomSpeed, &PinchRecogniser::setZoomSpeed)
        .doc("Stretches each factor's distance from 1.")
        .property("scale", &PinchRecogniser::scale)
        .doc("The factor of the last update, above 1 when spreading.")
        .property("totalScale", &PinchRecogniser::totalScale)
        .doc("The factor since it began.")
        .property("spread", &PinchRecogniser::spread)
        .doc("The distance between the touches in pixels.");
    // position is overwritten when the swipe begins, so a script sets it from the began update
    // onwards: set to (0, 0) there, it reads (8, 0) after steps of 5 and 3 px to the right.
    // direction is None from the beginning of a stroke until its lift, and stays None if the
    // stroke is cancelled.
    classes.define<SwipeRecogniser>("SwipeRecogniser")
        .doc("One touch stroked across the screen.")
        .base<GestureRecogniser>()
        .constructor<>()
        .doc("A swipe recogniser.")
        .property("threshold", &SwipeRecogniser::threshold, &SwipeRecogniser::setThreshold)
        .doc("Pixels the touch travels before it begins.")
        .property("minDistance", &SwipeRecogniser::minDistance, &SwipeRecogniser::setMinDistance)
        .doc("Pixels a stroke needs to have a direction.")
        .property("position", &SwipeRecogniser::position, &SwipeRecogniser::setPosition)
        .doc("The touch's position; once set, the set value plus the movement since.")
        .property("delta", &SwipeRecogniser::delta)
        .doc("Movement in pixels since the last update.")
        .property("velocity", &SwipeRecogniser::velocity)
        .doc("Speed of the last update in pixels per second.")
        .property("direction",
                  [](const SwipeRecogniser& g) { return static_cast<int>(g.direction()); })
        .doc("The stroke's main direction when it ended (SwipeDirection).");
}

void bindStill(lua::ClassRegistry& classes) {
    // The default limits are one and one, so a second finger fails the tap; a two-finger tap needs
    // SetTouchLimits(2, 2) first. tapTouches is written just before the tap is recognised and is
    // not reset afterwards, so the update handler can read it.
    classes.define<TapRecogniser>("TapRecogniser")
        .doc("Touches put down and lifted quickly.")
        .base<GestureRecogniser>()
        .constructor<>()
        .doc("A one-touch tap recogniser.")
        .property("maxDuration", &TapRecogniser::maxDuration, &TapRecogniser::setMaxDuration)
        .doc("Seconds from the first touch down to the last up.")
        .property("maxDistance", &TapRecogniser::maxDistance, &TapRecogniser::setMaxDistance)
        .doc("Pixels a touch may travel.")
        .property("tapTouches", &TapRecogniser::tapTouches)
        .doc("How many touches made the last tap.");
    // Both limits are read afresh each tick until the press begins, so a change applies to a hold
    // in progress: raising minDuration from 0.5 to 1.0 after 0.3 s makes that press begin at 1.0
    // s.
    classes.define<LongPressRecogniser>("LongPressRecogniser")
        .doc("Touches held still for a while.")
        .base<GestureRecogniser>()
        .constructor<>()
        .doc("A one-touch long-press recogniser.")
        .property("minDuration", &LongPressRecogniser::minDuration,
                  &LongPressRecogniser::setMinDuration)
        .doc("Seconds the touches are held before it begins.")
        .property("maxDistance", &LongPressRecogniser::maxDistance,
                  &LongPressRecogniser::setMaxDistance)
        .doc("Pixels a touch may travel before it begins.");
}

void bindHub(lua::ClassRegistry& classes) {
    // An empty type that only gives the registry something to hang the static functions on;
    // scripts reach the hub by these calls and are never handed the hub object.
    struct HubFacade {};
    // Add uses current() and so works on a hub directly, while the other entries ask
    // currentOrNull() and have an answer ready for when there is no hub. If sharedOf() throws,
    // add() is not entered and nothing is registered.
    classes.define<HubFacade>("GestureHub")
        .doc("The shared instance that feeds touches to registered recognisers.")
        .staticFunction("Add", [](GestureRecogniser& g) { GestureHub::current().add(sharedOf(g)); })
        .doc("Registers a recogniser.", {"gesture"})
        .staticFunction("Remove",
                        [](GestureRecogniser& g) {
                            // Without a hub there is no registration to drop, so a script may call
                            // this in its clean-up after the hub has ended.
                            if (GestureHub* hub = GestureHub::currentOrNull()) hub->remove(g);
                        })
        .doc("Drops a recogniser and its touches without a report.", {"gesture"})
        .staticFunction("Contains",
                        [](GestureRecogniser& g) {
                            GestureHub* hub = GestureHub::currentOrNull();
                            return hub && hub->contains(g);
                        })
        .doc("True when the recogniser is registered.", {"gesture"})
        .staticProperty("exists", [] { return GestureHub::currentOrNull() != nullptr; })
        .doc("True while a shared hub is running.")
        .staticProperty("count",
                        [] {
                            // 0 stands both for a hub with no recognisers and for no hub at all;
                            // exists tells the two apart.
                            GestureHub* hub = GestureHub::currentOrNull();
                            return hub ? hub->count() : 0;
                        })
        .doc("How many recognisers are registered.");
}

}  // namespace

// The base class is defined before the kinds, so its entry is already in the registry when their
// base<GestureRecogniser>() refers to it. Define a new kind after bindBase() as well, and add its
// number to the GestureKind table in bindEnums().
void GestureBindings::bind(lua::State& state) {
    lua::ClassRegistry& classes = state.classes();
    bindEnums(classes);
    bindBase(classes);
    bindMoving(classes);
    bindStill(classes);
    bindHub(classes);
}

}  // namespace engine::gesture
