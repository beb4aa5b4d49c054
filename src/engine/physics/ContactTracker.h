#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <unordered_map>
#include <vector>

#include "engine/physics/Contact.h"
#include "engine/scene/Ref.h"

namespace engine {

class Collider;

// Turns the touching pairs seen after each step into begin / stay / end
// (and enter / stay / exit for triggers) hooks on both sides. Pairs are
// kept per collider, whatever the number of pieces a shape has.
class ContactTracker {
public:
    struct Point {
        glm::vec2 point;
        glm::vec2 normal;  // from `a` towards `b`
        float separation;
    };

    // Starts collecting the pairs of a step.
    void beginStep();
    // Records that `a` and `b` touch in this step; solid contacts add their points.
    void touch(Collider& a, Collider& b, bool trigger, const Point* points, int count);
    // Compares with the previous step and delivers the hooks.
    void endStep();
    // Ends every pair of `collider` at once (it leaves the world).
    void drop(Collider& collider, bool withHooks = true);
    // Forgets everything without hooks (the world goes away).
    void clear();

    size_t pairCount() const { return pairs_.size(); }

private:
    enum class Phase { Enter, Stay, Exit };
    struct Pair {
        Ref<Collider> a, b;
        bool trigger = false;
        bool alive = true;  // false once dropped while hooks were running
        Phase phase = Phase::Enter;
        std::vector<Point> points;
    };
    static uint64_t keyOf(const Collider& a, const Collider& b);

    void deliver(const Pair& pair, Phase phase);
    void compact();
    void deliverSide(Collider& self, Collider& other, const Pair& pair, bool selfIsA, Phase phase);

    std::vector<Pair> pairs_;  // the pairs touching after the last step
    std::vector<Pair> next_;
    std::unordered_map<uint64_t, size_t> nextIndex_;
    int delivering_ = 0;  // depth of hook delivery; pairs_ must not move meanwhile
};

}  // namespace engine
