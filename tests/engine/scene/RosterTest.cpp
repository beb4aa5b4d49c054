/*
 * Compares two views of the same scene: the ordered roster of running components and a plain walk
 * of the hierarchy. The fixture builds a small tree whose markers carry labels, and both views are
 * joined into text, so a wrong order shows up as a readable difference. One table of changes
 * serves two tests: a parameterised one applies a single change to a fresh tree, and another
 * applies the whole table to one tree in turn. Two more cover heavy insertion and clearing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

using namespace engine;

namespace {

// A component on the drawables' roster, named so a list of them reads as text.
class Marker : public SwitchableComponent {
public:
    explicit Marker(std::string label) : label(std::move(label)) {}
    RosterKind rosterKind() const override { return RosterKind::Drawables; }
    std::string label;
};

std::string join(const std::vector<Marker*>& markers) {
    std::string out;
    for (const Marker* m : markers)
        out += (out.empty() ? "" : ",") + m->label;
    return out;
}

// A{a1{a11}, a2}, B, C{c1}; every object but A and B carries a marker, a11 two.
class Roster : public ::testing::Test {
public:
    // The runtime member is already constructed when this body runs, so the static create calls
    // have a scene to put the objects in.
    Roster() {
        A = &SceneObject::create("A");
        a1 = &SceneObject::create("a1", &A->placement());
        a11 = &SceneObject::create("a11", &a1->placement());
        a2 = &SceneObject::create("a2", &A->placement());
        B = &SceneObject::create("B");
        C = &SceneObject::create("C");
        c1 = &SceneObject::create("c1", &C->placement());
        for (SceneObject* o : {a1, a11, a2, C, c1})
            o->addComponent<Marker>(o->name());
        // Two markers on one object show that components of the same object keep the order in
        // which they were added.
        a11->addComponent<Marker>("a11b");
    }

    // Gives the object's first marker, so for a11 the one labelled "a11" and not "a11b". The
    // object must have a marker: A and B have none to dereference.
    Marker& marker(SceneObject* o) { return *o->getComponent<Marker>(); }

    std::string fromRoster() {
        return join(runtime.scene().runningInOrder<Marker>(RosterKind::Drawables));
    }
    // What a walk of the scene finds: active objects, enabled markers.
    std::string fromWalk() {
        std::vector<Marker*> found;
        runtime.scene().forEach(
            [&](SceneObject& object) {
                for (Marker* m : object.getComponents<Marker>())
                    if (m->enabled()) found.push_back(m);
                return true;
            },
            false);
        return join(found);
    }

    Runtime runtime;
    SceneObject *A, *a1, *a11, *a2, *B, *C, *c1;
};

// `expected` holds only for a change made to a freshly built tree.
struct Change {
    const char* name;
    std::function<void(Roster&)> apply;
    const char* expected;
};

class RosterChanges : public Roster, public ::testing::WithParamInterface<Change> {};

void PrintTo(const Change& c, std::ostream* out) {
    *out << c.name;
}

const Change kChanges[] = {
    {"AsBuilt", [](Roster&) {}, "a1,a11,a11b,a2,C,c1"},
    {"ReparentedUnderALaterRoot", [](Roster& r) { r.a1->setParent(r.c1); }, "a2,C,c1,a1,a11,a11b"},
    {"MovedToTheRoots", [](Roster& r) { r.a2->setParent(nullptr); }, "a1,a11,a11b,C,c1,a2"},
    {"RootMovedFirst", [](Roster& r) { r.C->setSiblingIndex(0); }, "C,c1,a1,a11,a11b,a2"},
    {"ChildMovedFirst", [](Roster& r) { r.a2->setSiblingIndex(0); }, "a2,a1,a11,a11b,C,c1"},
    {"CreatedUnderAnEarlierObject",
     [](Roster& r) { SceneObject::create("b1", &r.B->placement()).addComponent<Marker>("b1"); },
     "a1,a11,a11b,a2,b1,C,c1"},
    {"SubtreeDeactivated", [](Roster& r) { r.A->setActive(false); }, "C,c1"},
    {"MovedWhileInactiveThenShown",
     [](Roster& r) {
         // The two halves return by different routes: a1 and a11 become active by moving under B,
         // a2 when A is shown again. B follows A among the roots, hence a2 before a1.
         r.A->setActive(false);
         r.a1->setParent(r.B);
         r.A->setActive(true);
     },
     "a2,a1,a11,a11b,C,c1"},
    {"MovedUnderAnInactiveObject",
     [](Roster& r) {
         // B has no marker, so hiding it alone alters nothing; c1 drops out because its new parent
         // is inactive.
         r.B->setActive(false);
         r.c1->setParent(r.B);
     },
     "a1,a11,a11b,a2,C"},
    {"Disabled", [](Roster& r) { r.marker(r.a11).setEnabled(false); }, "a1,a11b,a2,C,c1"},
    {"DisabledAndEnabledAgain",
     [](Roster& r) {
         // The marker has to come back in its old place, ahead of a11, and not at the end.
         r.marker(r.a1).setEnabled(false);
         r.marker(r.a1).setEnabled(true);
     },
     "a1,a11,a11b,a2,C,c1"},
    {"ComponentDestroyed", [](Roster& r) { destroyNow(r.marker(r.a11)); }, "a1,a11b,a2,C,c1"},
    {"MarkerAddedToAnEarlierObject", [](Roster& r) { r.a1->addComponent<Marker>("a1b"); },
     "a1,a1b,a11,a11b,a2,C,c1"},
    // Last: the objects it frees are not used after it.
    {"ObjectDestroyed", [](Roster& r) { destroyNow(*r.a1); }, "a2,C,c1"},
};

TEST_P(RosterChanges, HoldsTheRunningComponentsInWalkOrder) {
    GetParam().apply(*this);
    // The literal pins the order itself; the second check alone would pass if roster and walk were
    // wrong in the same way.
    EXPECT_EQ(fromRoster(), GetParam().expected);
    EXPECT_EQ(fromRoster(), fromWalk());
}

INSTANTIATE_TEST_SUITE_P(Cases, RosterChanges, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Roster, OrderFollowsEveryChangeInTurn) {
    // Numbering is kept between asks: each change after an ask must show.
    for (const Change& change : kChanges) {
        // The changes pile up here, so the walk is the reference and not `expected`. B stays
        // inactive after MovedUnderAnInactiveObject, and a1 is under it by then, so the later
        // changes to a1 and a11 happen out of sight.
        change.apply(*this);
        ASSERT_EQ(fromRoster(), fromWalk()) << "after " << change.name;
    }
}

TEST_F(Roster, ObjectsAddedOverAndOverInPlacesAlreadyNumberedKeepTheWalkOrder) {
    ASSERT_EQ(fromRoster(), fromWalk());
    // Past the room left between two numbers, and after deep and shallow objects.
    SceneObject* places[] = {a1, a11, A, C, nullptr};
    // The five places take turns, so each gets kOrderGap + 10 new objects, more than one gap
    // holds. The null place stands for the roots.
    for (int i = 0; i < 5 * (int(Scene::kOrderGap) + 10); ++i) {
        SceneObject* place = places[i % 5];
        SceneObject::create("n", place ? &place->placement() : nullptr)
            .addComponent<Marker>("n" + std::to_string(i));
        // A check walks the whole scene, so it runs only at 0, 4999, 9998 and so on. As 4999 is no
        // multiple of 5, successive checks follow different places: 4999 % 5 is 4, 9998 % 5 is 3.
        if (i % 4999 == 0) ASSERT_EQ(fromRoster(), fromWalk()) << "after " << i;
    }
    EXPECT_EQ(fromRoster(), fromWalk());
    // Objects that go leave their neighbours' numbers as they were.
    destroyNow(*a11);
    SceneObject::create("last", &a1->placement()).addComponent<Marker>("last");
    EXPECT_EQ(fromRoster(), fromWalk());
}

TEST_F(Roster, ClearingTheSceneEmptiesIt) {
    ComponentRoster& roster = runtime.scene().roster(RosterKind::Drawables);
    // One marker each on a1, a2, C and c1, and two on a11. The reference is taken before the clear
    // and read after it, so the roster itself must survive clearing.
    EXPECT_EQ(roster.size(), 6u);
    runtime.scene().clear();
    EXPECT_EQ(roster.size(), 0u);
    EXPECT_EQ(runtime.scene().roster(RosterKind::Cameras).size(), 0u);
}

}  // namespace
