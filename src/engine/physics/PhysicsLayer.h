#pragma once

// The physics layer: a 2D world on Box2D (RigidBody, BoxCollider,
// PolygonCollider, Contact and the contact and trigger hooks), the 3D picking
// boxes (PickBox, raycasts) and pointer presses over either.
// Units: world units and seconds; angles in degrees where scripts see them.
// Ownership: one Physics per runtime, created after it and destroyed before;
// components join the current world when they are enabled.
// Threads: main thread only; the world steps in every fixed step.
// Internals: ContactTracker, PolygonGeometry, PhysicsLimits, ColliderRef.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PointerCamera.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/PressReceiver.h"
#include "engine/physics/RigidBody.h"
