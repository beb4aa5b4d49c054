#pragma once

// The binding layer's public header, everything a binding file needs: one
// LuaJIT State, the class binder (a class is declared once with define() by
// the folder that owns it and given members from elsewhere with extend()),
// values, references to script functions and tables, and callbacks made from
// script functions. Ownership: whoever creates a State owns it; bound
// engine objects are seen through handles that read as nil once destroyed.
// Threads: main thread only. Internals: ClassMetamethods, BoundCalls,
// Callable, ObjectBox, FieldBinding.
//
// Names scripts see follow one scheme (README, "Engine vocabulary"):
// - scene words of this runtime: SceneObject, Placement, Component,
//   SwitchableComponent, ObjectTemplate, routine, SettingsStore, persistent
//   data folder, RigidBody, Collider, MixerGroup;
// - 2D physics carries no "2D" mark (RigidBody, BoxCollider, Physics,
//   Contact); the 3D picking box is PickBox;
// - facts live in static classes: FrameTime, Display, Host, SettingsStore;
// - what draws is a ...Drawable, what sounds a Sound..., a target RenderTarget;
// - routines: StartRoutine, StopRoutine, WaitFrames, WaitFrameEnd,
//   WaitSeconds, WaitDone;
// - properties lowerCamel, methods UpperCamel; the C++ method is the
//   lowerCamel of the same word (worldScale(), setLocalAngles()).
// Names the game's scripts call on the runtime's own classes (Util,
// LuaHelper, AppConst, ...) and hooks called by name ("Awake", ...) stay.
#include "engine/lua/ClassRegistry.h"
#include "engine/lua/Error.h"
#include "engine/lua/GlobalPath.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaTable.h"
#include "engine/lua/ScriptCallback.h"
#include "engine/lua/Stack.h"
#include "engine/lua/State.h"
#include "engine/lua/Value.h"
#include "engine/lua/ValueTypes.h"
