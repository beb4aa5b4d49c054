/*
 * Compares the pairs touching in this step with those of the step before and turns the difference
 * into enter, stay and exit hooks. beginStep() empties next_, touch() fills it, and endStep()
 * swaps it into pairs_ and delivers. Hooks may call back into drop(), so pairs are first marked
 * dead and erased only when no delivery is running.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRef.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Calls `hook` on every component of the object, disabled behaviours too
// (a script switched off still hears about its contacts, and exits arrive
// while an object is being deactivated), tolerating hooks that destroy
// components or the object itself.
template <class Hook>
void forComponents(SceneObject& object, const char* name, Hook hook) {
    // The handle turns null if a hook destroys the object, which ends the loop. Size and element
    // are read anew on each pass because a hook may add or remove components.
    Ref<SceneObject> guard(object);
    for (size_t i = 0; guard && i < object.components().size(); ++i) {
        Component& component = *object.components()[i];
        try {
            hook(component);
        } catch (...) {
            // The exception stops here, so the remaining components still receive the hook.
            component.reportHookError(name);
        }
    }
}

// The hook goes to the collider's object and, when the body sits on another
// object (a parent), to that one too.
template <class Hook>
void forReceivers(Collider& self, const char* name, Hook hook) {
    // Body and body object are looked up before the first hooks run, since those may detach the
    // collider; the guard then tells whether the body's object survived them.
    Ref<RigidBody> body(self.attachedRigidbody());
    SceneObject* bodyObject = body ? &body->sceneObject() : nullptr;
    Ref<SceneObject> bodyGuard(bodyObject);
    forComponents(self.sceneObject(), name, hook);
    if (bodyGuard && bodyObject != &self.sceneObject()) forComponents(*bodyObject, name, hook);
}

glm::vec2 velocityOf(const RigidBody* body) {
    return body ? body->velocity() : glm::vec2(0.0f);
}

}  // namespace

uint64_t ContactTracker::keyOf(const Collider& a, const Collider& b) {
    auto x = static_cast<uint32_t>(a.id()), y = static_cast<uint32_t>(b.id());
    // Sorting the ids makes the key independent of argument order: ids 7 and 3 give 3 in the high
    // half and 7 in the low half either way.
    if (x > y) std::swap(x, y);
    return (static_cast<uint64_t>(x) << 32) | y;
}

void ContactTracker::beginStep() {
    next_.clear();
    nextIndex_.clear();
}

void ContactTracker::touch(Collider& a, Collider& b, bool trigger, const Point* points, int count) {
    const uint64_t key = keyOf(a, b);
    // next_.size() is the index the new pair is about to get; if the key exists, the stored index
    // is kept and the pair is reused.
    auto [it, inserted] = nextIndex_.try_emplace(key, next_.size());
    if (inserted) {
        Pair pair;
        pair.a = Ref<Collider>(a);
        pair.b = Ref<Collider>(b);
        pair.trigger = trigger;
        next_.push_back(std::move(pair));
    }
    Pair& pair = next_[it->second];
    // One trigger report is enough to make the whole pair a trigger pair for this step.
    pair.trigger = pair.trigger || trigger;
    // Several pieces of one shape may touch; their points join one record.
    const bool flipped = pair.a != &a;
    for (int i = 0; i < count; ++i) {
        Point p = points[i];
        // A later piece may arrive with the colliders swapped; negating its normal keeps all
        // points of the pair running from pair.a to pair.b.
        if (flipped) p.normal = -p.normal;
        pair.points.push_back(p);
    }
}

void ContactTracker::endStep() {
    std::vector<Pair> ended;
    for (Pair& old : pairs_) {
        // A pair that was dropped, or whose collider is destroyed, gets no exit from here.
        if (!old.alive || !old.a || !old.b) continue;
        auto it = nextIndex_.find(keyOf(*old.a, *old.b));
        if (it == nextIndex_.end()) {
            ended.push_back(std::move(old));
        } else if (next_[it->second].trigger != old.trigger) {
            ended.push_back(std::move(old));  // changed kind: ends, then begins anew
        } else {
            // Pairs not found among the old ones keep the default phase, Enter.
            next_[it->second].phase = Phase::Stay;
        }
    }
    // The new state is in place before hooks run, so a drop() from a hook acts on current pairs,
    // while the exits come from the local list.
    pairs_.swap(next_);
    next_.clear();
    nextIndex_.clear();

    // While this is above zero compact() does nothing, so indices and references into pairs_ stay
    // valid during hooks.
    ++delivering_;
    for (const Pair& pair : ended)
        deliver(pair, Phase::Exit);
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].alive) deliver(pairs_[i], pairs_[i].phase);
    --delivering_;
    compact();
}

void ContactTracker::drop(Collider& collider, bool withHooks) {
    bool any = false;
    ++delivering_;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        Pair& pair = pairs_[i];
        if (!pair.alive || (pair.a != &collider && pair.b != &collider)) continue;
        // Marked dead before the hooks, so a nested drop() of the same collider skips this pair
        // and does not send a second exit.
        pair.alive = false;
        any = true;
        if (withHooks) deliver(pair, Phase::Exit);
    }
    --delivering_;
    if (any) compact();
}

void ContactTracker::clear() {
    pairs_.clear();
    next_.clear();
    nextIndex_.clear();
}

void ContactTracker::compact() {
    // A drop() made inside a hook returns here; the outermost delivery erases the dead pairs
    // later.
    if (delivering_ > 0) return;
    std::erase_if(pairs_, [](const Pair& p) { return !p.alive || !p.a || !p.b; });
}

void ContactTracker::deliver(const Pair& pair, Phase phase) {
    if (!pair.a || !pair.b) return;
    // Copies: the hooks of the first side may drop the pair.
    Ref<Collider> a = pair.a, b = pair.b;
    deliverSide(*a, *b, pair, true, phase);
    // If the first side's hook dropped the pair, drop() has already sent the exits, so a late
    // enter or stay for the second side is suppressed. Exit passes regardless, because drop()
    // clears alive beforehand.
    if (a && b && (phase == Phase::Exit || pair.alive)) deliverSide(*b, *a, pair, false, phase);
}

void ContactTracker::deliverSide(Collider& self, Collider& other, const Pair& pair, bool selfIsA,
                                 Phase phase) {
    if (pair.trigger) {
        const ColliderRef otherRef{Ref<Collider>(other)};
        switch (phase) {
            case Phase::Enter:
                forReceivers(self, "onTriggerEnter",
                             [&](Component& c) { c.onTriggerEnter(otherRef); });
                break;
            case Phase::Stay:
                forReceivers(self, "onTriggerStay",
                             [&](Component& c) { c.onTriggerStay(otherRef); });
                break;
            case Phase::Exit:
                forReceivers(self, "onTriggerExit",
                             [&](Component& c) { c.onTriggerExit(otherRef); });
                break;
        }
        return;
    }
    Contact record;
    record.collider = Ref<Collider>(self);
    record.otherCollider = Ref<Collider>(other);
    record.rigidbody = Ref<RigidBody>(self.attachedRigidbody());
    record.otherRigidbody = Ref<RigidBody>(other.attachedRigidbody());
    record.otherSceneObject = other.gameObjectRef();
    record.relativeVelocity =
        velocityOf(other.attachedRigidbody()) - velocityOf(self.attachedRigidbody());
    // Exit records carry no points, as the shapes no longer have a current contact to describe.
    if (phase != Phase::Exit) {
        record.contacts.reserve(pair.points.size());
        // With a on the left of b the stored normal is (1, 0): a receives (-1, 0) and b receives
        // (1, 0), each pointing away from the other.
        for (const Point& p : pair.points) {
            // Stored normals run from a to b; the receiver is pushed away from the other.
            glm::vec2 normal = selfIsA ? -p.normal : p.normal;
            record.contacts.push_back(
                {p.point, normal, p.separation, record.collider, record.otherCollider});
        }
    }
    switch (phase) {
        case Phase::Enter:
            forReceivers(self, "onCollisionEnter",
                         [&](Component& c) { c.onCollisionEnter(record); });
            break;
        case Phase::Stay:
            forReceivers(self, "onCollisionStay", [&](Component& c) { c.onCollisionStay(record); });
            break;
        case Phase::Exit:
            forReceivers(self, "onCollisionExit", [&](Component& c) { c.onCollisionExit(record); });
            break;
    }
}

}  // namespace engine
