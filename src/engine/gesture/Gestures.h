#pragma once

// The gesture recogniser library: pan, pinch, tap, long press and swipe
// recognisers fed from the engine's touches through one shared hub.
//
// What it offers
// - PanRecogniser: drag with a start threshold; delta() since the last update
//   and total() since it began.
// - PinchRecogniser: two touches; scale() is the factor of the last update
//   (> 1 spreading), totalScale() since it began.
// - TapRecogniser: touch count limits, maximum time and travel; recognised
//   when the touches lift.
// - LongPressRecogniser: touches held still for a minimum duration.
// - SwipeRecogniser: one stroke with a settable position, speed and direction.
// - GestureHub: the shared instance. Register recognisers with add(); it is
//   ticked by the player loop at the gesture stage (after routines and tweens,
//   before late update) and offers each newly begun touch to every recogniser
//   that can take it, after its area and every touch filter
//   (addTouchFilter) have let it through.
//
// States: possible -> began -> executing (repeated) -> ended, cancelled or
// failed; a tap goes from possible straight to ended. The update handler
// hears began, executing, ended and cancelled; the fail handler hears
// failed. Once its touches have lifted a recogniser is possible again.
// Recognisers that share a touch exclude each other unless allowTogether()
// says they may run at the same time (a pinch with a pan): the first to
// begin fails the others still possible, and none may begin while a running
// one holds one of its touches.
//
// Units: positions, focus points, movement and distances in screen pixels
// with the origin at the bottom left (the engine's touch coordinates); times
// in seconds of unscaled frame time; scale factors are plain ratios.
//
// Ownership: recognisers are shared (std::shared_ptr). The hub keeps those
// registered until they are removed or it ends; whoever created one keeps it
// as long as it wants its handlers called. Handlers are std::function and
// may add or remove recognisers: one removed hears nothing more, one added
// is fed from the next tick.
// A handler or filter that throws is logged and the tick goes on.
//
// Threads: the main thread only, like the input it reads.
#include "engine/gesture/GestureHub.h"
#include "engine/gesture/GestureRecogniser.h"
#include "engine/gesture/LongPressRecogniser.h"
#include "engine/gesture/PanRecogniser.h"
#include "engine/gesture/PinchRecogniser.h"
#include "engine/gesture/SwipeRecogniser.h"
#include "engine/gesture/TapRecogniser.h"
