#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2DRef.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"

// Writes every contact and trigger hook as "<hook> <other object>" and keeps
// the last solid record.
class ContactLog : public engine::Behaviour {
public:
    std::vector<std::string> events;
    engine::Collision2D last;

    void onCollisionEnter2D(const engine::Collision2D& c) override { note("enter", c); }
    void onCollisionStay2D(const engine::Collision2D& c) override { note("stay", c); }
    void onCollisionExit2D(const engine::Collision2D& c) override { note("exit", c); }
    void onTriggerEnter2D(const engine::Collider2DRef& o) override { noteTrigger("tenter", o); }
    void onTriggerStay2D(const engine::Collider2DRef& o) override { noteTrigger("tstay", o); }
    void onTriggerExit2D(const engine::Collider2DRef& o) override { noteTrigger("texit", o); }

    int count(const std::string& event) const {
        int n = 0;
        for (auto& e : events)
            n += e == event;
        return n;
    }

private:
    void note(const char* what, const engine::Collision2D& c) {
        events.push_back(std::string(what) + " " +
                         (c.gameObject() ? c.gameObject()->name() : "<gone>"));
        last = c;
    }
    void noteTrigger(const char* what, const engine::Collider2DRef& o) {
        events.push_back(std::string(what) + " " +
                         (o.gameObject() ? o.gameObject()->name() : "<gone>"));
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    engine::Physics2D physics{runtime};

    // One frame of exactly one fixed step.
    void stepFixed(int steps = 1) { runtime.stepFrames(steps, 0.02); }

    engine::GameObject& object(const std::string& name, glm::vec2 position) {
        auto& o = engine::GameObject::create(name);
        o.transform().setPosition({position.x, position.y, 0.0f});
        return o;
    }
    engine::BoxCollider2D& box(engine::GameObject& o, glm::vec2 size) {
        auto& b = o.addComponent<engine::BoxCollider2D>();
        b.setSize(size);
        return b;
    }
    engine::Rigidbody2D& body(engine::GameObject& o,
                              engine::RigidbodyType2D type = engine::RigidbodyType2D::Dynamic) {
        auto& b = o.addComponent<engine::Rigidbody2D>();
        b.setBodyType(type);
        return b;
    }
};
