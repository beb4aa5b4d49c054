#pragma once

// The scene layer, the base of the engine: objects and the handles that see
// them destroyed (Object, Ref), scene objects with their placement and
// components, the scene, the player loop and its stages, the clock and frame
// time (seconds; scaled and real), routines, input (pixels, touches),
// display and host facts, the type registry and scene documents.
// Ownership: one Runtime per process or test, created first and destroyed
// last; it owns the scene, whose objects own their components. Destroy()
// defers to the end of the frame. Threads: main thread only, except Log.
// Internals: DestroyQueue, RoutineScheduler, Clock's implementations.
#include "engine/scene/Component.h"
#include "engine/scene/Display.h"
#include "engine/scene/FrameTime.h"
#include "engine/scene/Host.h"
#include "engine/scene/Input.h"
#include "engine/scene/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/PendingOperation.h"
#include "engine/scene/Placement.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/scene/Value.h"
