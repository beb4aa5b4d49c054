#pragma once

// The tween layer: tweens of placements, cameras and values (Tween and its
// kinds), eases, sequences and shakes, advanced by a TweenRunner.
// Units: seconds (scaled frame time), degrees for angles.
// Ownership: a tween is shared by whoever holds it and the runner that plays
// it; a runner is created after the runtime and destroyed before it.
// Threads: main thread only.
#include "engine/tween/BlendTween.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/Ease.h"
#include "engine/tween/EulerTween.h"
#include "engine/tween/PlacementTweens.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/ShakeTween.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/ValueTween.h"
