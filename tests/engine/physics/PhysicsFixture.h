/*
 * Shared base of the physics tests: it gives each test its own runtime and physics world and short
 * helpers to build objects, boxes and bodies. ContactLog is attached to an object to turn its
 * hooks into strings, so a test steps the world and then compares text.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/ColliderRef.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

// Writes every contact and trigger hook as "<hook> <other object>" and keeps
// the last solid record.
class ContactLog : public engine::SwitchableComponent {
public:
    std::vector<std::string> events;
    // Trigger hooks leave this untouched, so after a mixed run it may be older than the newest
    // event.
    engine::Contact last;

    void onCollisionEnter(const engine::Contact& c) override { note("enter", c); }
    void onCollisionStay(const engine::Contact& c) override { note("stay", c); }
    void onCollisionExit(const engine::Contact& c) override { note("exit", c); }
    void onTriggerEnter(const engine::ColliderRef& o) override { noteTrigger("tenter", o); }
    void onTriggerStay(const engine::ColliderRef& o) override { noteTrigger("tstay", o); }
    void onTriggerExit(const engine::ColliderRef& o) override { noteTrigger("texit", o); }

    // Compares whole strings, so "enter Wall" does not count "tenter Wall".
    int count(const std::string& event) const {
        int n = 0;
        for (auto& e : events)
            n += e == event;
        return n;
    }

private:
    void note(const char* what, const engine::Contact& c) {
        // The record's sceneObject() is the other object; it can be null, and then the entry reads
        // "<gone>".
        events.push_back(std::string(what) + " " +
                         (c.sceneObject() ? c.sceneObject()->name() : "<gone>"));
        last = c;
    }
    void noteTrigger(const char* what, const engine::ColliderRef& o) {
        events.push_back(std::string(what) + " " +
                         (o.sceneObject() ? o.sceneObject()->name() : "<gone>"));
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    // Declared after the runtime it is built on, so it is created later and destroyed first.
    engine::Physics physics{runtime};

    // One frame of exactly one fixed step.
    void stepFixed(int steps = 1) { runtime.stepFrames(steps, 0.02); }

    // The name is what ContactLog writes. z is set to 0, so a test that needs depth sets the
    // position again.
    engine::SceneObject& object(const std::string& name, glm::vec2 position) {
        auto& o = engine::SceneObject::create(name);
        o.placement().setPosition({position.x, position.y, 0.0f});
        return o;
    }
    // The size is the full width and height: {1, 1} reaches 0.5 to each side.
    engine::BoxCollider& box(engine::SceneObject& o, glm::vec2 size) {
        auto& b = o.addComponent<engine::BoxCollider>();
        b.setSize(size);
        return b;
    }
    // Objects that never get a body stand still and serve as floors and walls.
    engine::RigidBody& body(engine::SceneObject& o,
                            engine::BodyKind type = engine::BodyKind::Dynamic) {
        auto& b = o.addComponent<engine::RigidBody>();
        b.setKind(type);
        return b;
    }
};
