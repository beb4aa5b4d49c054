/*
 * Brings boxes into contact and checks which hooks fire, in which order and with what data, mostly
 * through the strings a ContactLog records. A touching pair begins in a fixed step with an enter,
 * gives a stay in later steps and ends with an exit. The end comes from separation, or from a
 * collider being disabled, destroyed, deactivated or switched between solid and trigger. Some
 * tests add their own components whose hooks change the world while it is still reporting.
 */
#include <algorithm>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

float y(const ContactPoint& p) {
    return p.point.y;
}

}  // namespace

TEST_F(PhysicsTest, BoxRestingOnBoxTouchesAtTwoPointsOfTheSharedEdge) {
    auto& floor = object("Floor", {0, 0});
    box(floor, {4, 1});
    auto& floorLog = floor.addComponent<ContactLog>();
    // The crate's bottom is at 0.49 and the floor's top at 0.5, so they overlap by 0.01 and touch
    // from the start instead of after a fall.
    auto& crate = object("Crate", {0.5f, 0.99f});
    box(crate, {1, 1});
    auto& crateBody = body(crate);
    crateBody.setGravityFactor(1.0f);
    crateBody.setLockRotation(true);  // edge-on: the edges stay parallel
    auto& crateLog = crate.addComponent<ContactLog>();

    stepFixed(10);

    ASSERT_GE(crateLog.count("stay Floor"), 1);
    const Contact& seen = crateLog.last;
    // Must stop the test on failure, because the second point is read below.
    ASSERT_EQ(seen.pointCount(), 2);
    EXPECT_FLOAT_EQ(y(seen.contact(0)), y(seen.contact(1)));
    EXPECT_NEAR(y(seen.contact(0)), 0.5f, 0.02f);
    // Sorted because the order of the two points is not part of what is tested. The crate spans x
    // 0..1 and the floor -2..2, so the shared edge runs from 0 to 1.
    std::vector<float> xs{seen.contact(0).point.x, seen.contact(1).point.x};
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 0.0f, 0.02f);
    EXPECT_NEAR(xs[1], 1.0f, 0.02f);
    // Each side's normal pushes it away from the other.
    EXPECT_NEAR(seen.contact(0).normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(floorLog.last.contact(0).normal.y, -1.0f, 1e-4f);
    // A record is written from its receiver's side: in the crate's log the crate is `collider` and
    // the floor is `otherCollider`.
    EXPECT_EQ(seen.otherCollider.get(), floor.getComponent<Collider>());
    EXPECT_EQ(seen.collider.get(), crate.getComponent<Collider>());
    // The floor has no RigidBody, so the crate's record has none to name, while the floor's record
    // names the crate's body.
    EXPECT_FALSE(seen.otherRigidbody);
    EXPECT_EQ(floorLog.last.otherRigidbody.get(), crate.getComponent<RigidBody>());
}

TEST_F(PhysicsTest, WallHitBeginsOnceStaysEveryStepAndEnds) {
    auto& wall = object("Wall", {0, 0});
    wall.setTag("Track");
    wall.setLayer(5);
    box(wall, {1, 4});
    auto& car = object("Car", {-2, 0});
    box(car, {1, 1});
    auto& rb = body(car);
    auto& log = car.addComponent<ContactLog>();

    // Running total of events after each step, used below to find how many each step added.
    std::vector<size_t> eventsAfterStep;
    for (int i = 0; i < 30; ++i) {
        // Set again before every step, since the wall takes the speed away. At 3 units per second
        // a step covers 0.06, so the 1 unit gap closes after about 17 steps; from step 20 the car
        // backs off.
        rb.setVelocity({i < 20 ? 3.0f : -3.0f, 0.0f});
        stepFixed();
        eventsAfterStep.push_back(log.events.size());
    }

    // At least an enter, one stay and an exit; the checks below rely on the log not being empty.
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front(), "enter Wall");
    EXPECT_EQ(log.events.back(), "exit Wall");
    EXPECT_EQ(log.count("enter Wall"), 1);
    EXPECT_EQ(log.count("exit Wall"), 1);
    EXPECT_EQ(log.count("stay Wall"), static_cast<int>(log.events.size()) - 2);
    // From the step of the first touch to the last, exactly one event per step.
    auto first = std::find_if(eventsAfterStep.begin(), eventsAfterStep.end(),
                              [](size_t n) { return n > 0; });
    // Stops at the step where the total is reached, the one that logged the exit, because later
    // steps add nothing.
    for (auto it = first + 1; it != eventsAfterStep.end() && *it < log.events.size(); ++it)
        EXPECT_EQ(*it, *(it - 1) + 1);
    // The last record belongs to the exit, so the other object's details must still be readable
    // when the pair ends.
    EXPECT_EQ(log.last.otherTag(), "Track");
    EXPECT_EQ(log.last.otherLayer(), 5);
    EXPECT_EQ(log.last.sceneObject(), &wall);
}

// `reported` tells whether the pair should produce any hooks at all.
struct TriggerCase {
    const char* name;
    bool cameraTrigger;
    bool sectionTrigger;
    bool reported;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const TriggerCase& c, std::ostream* out) {
    *out << c.name;
}

// Covers a kinematic body against colliders without a body: the pair is reported if either side is
// a trigger, and ignored if both are solid.
class KinematicTriggerTest : public PhysicsTest,
                             public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(KinematicTriggerTest, KinematicBoxOverStaticSectionsEntersAndExits) {
    const TriggerCase& c = GetParam();
    auto& camera = object("Camera", {-6, 0});
    box(camera, {2, 2}).setTrigger(c.cameraTrigger);
    auto& rb = body(camera, BodyKind::Kinematic);
    auto& cameraLog = camera.addComponent<ContactLog>();
    std::vector<ContactLog*> sectionLogs;
    // Sections sit at x 0 and 6. All boxes are 2 wide, so the camera overlaps them around x -2..2
    // and 4..8, and the gap between makes it leave S0 before it meets S1.
    for (int i = 0; i < 2; ++i) {
        auto& section = object("S" + std::to_string(i), {i * 6.0f, 0});
        box(section, {2, 2}).setTrigger(c.sectionTrigger);
        sectionLogs.push_back(&section.addComponent<ContactLog>());
    }

    // Sweep the camera from x = -6 to x = 12 in steps of 0.5.
    for (int i = 1; i <= 36; ++i) {
        // A step of 0.5 is far shorter than the 4 units of overlap, so no section can be jumped
        // over.
        rb.moveTo({-6.0f + 0.5f * i, 0.0f});
        stepFixed();
    }

    std::vector<std::string> changes;
    // Drops the stays, whose number depends on the sweep, and keeps the enter and exit order.
    for (auto& e : cameraLog.events)
        if (e.rfind("tstay", 0) != 0) changes.push_back(e);
    if (!c.reported) {
        // Looks at the full log, so a stray stay or a solid hook fails as well.
        EXPECT_TRUE(cameraLog.events.empty());
        return;
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{"tenter S0", "texit S0", "tenter S1", "texit S1"}));
    EXPECT_GT(cameraLog.count("tstay S0"), 0);
    // The sections hear of the same pair with the camera as the other side, though they have no
    // body of their own.
    EXPECT_EQ(sectionLogs[0]->count("tenter Camera"), 1);
    EXPECT_EQ(sectionLogs[1]->count("texit Camera"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KinematicTriggerTest,
                         ::testing::Values(TriggerCase{"CameraIsTrigger", true, false, true},
                                           TriggerCase{"SectionIsTrigger", false, true, true},
                                           TriggerCase{"NeitherIsTrigger", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// PrintTo uses the value as an index into kNames, so both lists must keep the same order.
enum class Removal { DisableCollider, DeactivateObject, DestroyObject };

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(Removal removal, std::ostream* out) {
    static const char* const kNames[] = {"DisableCollider", "DeactivateObject", "DestroyObject"};
    *out << kNames[static_cast<int>(removal)];
}

class RemovalTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(RemovalTest, RemovingTheFloorEndsItsContacts) {
    auto& floor = object("Floor", {0, 0});
    // Neither this reference nor `floor` may be used after the DestroyObject case has run.
    auto& floorBox = box(floor, {4, 1});
    auto& crate = object("Crate", {0, 0.99f});
    box(crate, {1, 1});
    auto& crateBody = body(crate);
    crateBody.setGravityFactor(1.0f);
    auto& log = crate.addComponent<ContactLog>();
    // The crate starts 0.01 deep in the floor, so the pair is already touching and staying when
    // the floor is removed.
    stepFixed(5);
    ASSERT_EQ(log.count("enter Floor"), 1);
    ASSERT_EQ(log.count("exit Floor"), 0);

    switch (GetParam()) {
        case Removal::DisableCollider:
            floorBox.setEnabled(false);
            break;
        case Removal::DeactivateObject:
            floor.setActive(false);
            break;
        case Removal::DestroyObject:
            destroy(floor);
            break;
    }
    runtime.step(0.001);  // a frame without a fixed step: removal alone ends the pair
    EXPECT_EQ(log.count("exit Floor"), 1);
    const int stays = log.count("stay Floor");
    // Holds the crate where the floor was. If the pair had survived the removal, it would still
    // overlap and log more stays.
    crateBody.setGravityFactor(0.0f);
    crateBody.setVelocity({0, 0});
    stepFixed(3);
    EXPECT_EQ(log.count("stay Floor"), stays);
    // Still one: the following fixed steps must not report the same end again.
    EXPECT_EQ(log.count("exit Floor"), 1);
    EXPECT_EQ(physics.touchingPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalTest,
                         ::testing::Values(Removal::DisableCollider, Removal::DeactivateObject,
                                           Removal::DestroyObject));

TEST_F(PhysicsTest, ContactHooksReachTheBodyObjectOfAChildCollider) {
    auto& car = object("Car", {-2, 0});
    auto& rb = body(car);
    auto& carLog = car.addComponent<ContactLog>();
    // The bumper has a collider but no body, and the car a body but no collider, so the hooks must
    // reach both objects for both logs to fill.
    auto& bumper = SceneObject::create("Bumper", &car.placement());
    box(bumper, {1, 1});
    auto& bumperLog = bumper.addComponent<ContactLog>();
    auto& wall = object("Wall", {0, 0});
    box(wall, {1, 4});

    for (int i = 0; i < 20; ++i) {
        rb.setVelocity({3, 0});
        stepFixed();
    }
    EXPECT_EQ(carLog.count("enter Wall"), 1);
    EXPECT_EQ(bumperLog.count("enter Wall"), 1);
    // A collider without a body on its own object belongs to the body of its parent.
    EXPECT_EQ(bumper.getComponent<Collider>()->attachedRigidbody(), &rb);
}

TEST_F(PhysicsTest, HookThatDisablesTheOtherColliderEndsThePairOnce) {
    class Breaker : public SwitchableComponent {
    public:
        void onCollisionEnter(const Contact& c) override {
            // Switches the wall off from inside the enter hook, while the step that found the
            // contact is still reporting it.
            if (c.otherCollider) c.otherCollider->setEnabled(false);
        }
    };
    auto& wall = object("Wall", {0, 0});
    box(wall, {1, 4});
    auto& wallLog = wall.addComponent<ContactLog>();
    auto& ball = object("Ball", {-2, 0});
    box(ball, {1, 1});
    ball.addComponent<Breaker>();
    auto& rb = body(ball);
    // The ball meets the wall after about 17 of these steps; the remaining ones would show a stay
    // or a second exit if the pair lived on.
    for (int i = 0; i < 20; ++i) {
        rb.setVelocity({3, 0});
        stepFixed();
    }
    EXPECT_EQ(wallLog.count("exit Ball"), 1);
    // The pair ended in the step that began it, so no stay can follow.
    EXPECT_EQ(wallLog.count("stay Ball"), 0);
}

// The pair ends as its old kind at the switch (on both sides) and the next
// step begins it as the new kind, both ways round.
TEST_F(PhysicsTest, SwitchingATouchingCollidersKindEndsThePairAndBeginsTheOtherKind) {
    auto& floor = object("Floor", {0, 0});
    box(floor, {4, 1});
    auto& floorLog = floor.addComponent<ContactLog>();
    auto& crate = object("Crate", {0, 0.99f});
    auto& crateBox = box(crate, {1, 1});
    body(crate).setLockRotation(true);
    auto& crateLog = crate.addComponent<ContactLog>();
    // One step is enough because the boxes already overlap by 0.01.
    stepFixed();
    ASSERT_EQ(crateLog.events, (std::vector<std::string>{"enter Floor"}));

    // Expected hooks for one switch: what setTrigger itself must cause, and what the next fixed
    // step adds.
    struct Switch {
        bool trigger;
        const char* atSwitch;
        const char* atNextStep;
    };
    // The third round repeats the first, so a pair that has already been through both kinds is
    // switched once more.
    for (const Switch& s : {Switch{true, "exit", "tenter"}, Switch{false, "texit", "enter"},
                            Switch{true, "exit", "tenter"}}) {
        SCOPED_TRACE(s.trigger ? "to trigger" : "to solid");
        // Cleared so that each round compares only its own two events.
        crateLog.events.clear();
        floorLog.events.clear();
        crateBox.setTrigger(s.trigger);
        // Checked before any step: the old pair ends inside the setTrigger call.
        EXPECT_EQ(crateLog.events, (std::vector<std::string>{s.atSwitch + std::string(" Floor")}));
        EXPECT_EQ(floorLog.events, (std::vector<std::string>{s.atSwitch + std::string(" Crate")}));
        stepFixed();
        EXPECT_EQ(crateLog.events,
                  (std::vector<std::string>{s.atSwitch + std::string(" Floor"),
                                            s.atNextStep + std::string(" Floor")}));
        EXPECT_EQ(floorLog.events,
                  (std::vector<std::string>{s.atSwitch + std::string(" Crate"),
                                            s.atNextStep + std::string(" Crate")}));
    }
}

struct RestCase {
    const char* name;
    float degrees;  // the crate's turn
    int points;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const RestCase& c, std::ostream* out) {
    *out << c.name;
}

// Edge-on the boxes share a segment with two end points; turned by 45 degrees only one corner
// reaches the floor.
class RestingContactTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestingContactTest, ContactCountFollowsHowTheBoxesMeet) {
    auto& floor = object("Floor", {0, 0});
    box(floor, {4, 1});
    // High enough for both turns: the half diagonal is about 0.707, so the turned crate's corner
    // starts at about 0.593, above the floor's top at 0.5.
    auto& crate = object("Crate", {0, 1.3f});
    crate.placement().setLocalAngles({0, 0, GetParam().degrees});
    box(crate, {1, 1});
    auto& rb = body(crate);
    rb.setGravityFactor(1.0f);
    // Otherwise the turned crate could tip onto a side and touch at two points.
    rb.setLockRotation(true);
    auto& log = crate.addComponent<ContactLog>();
    stepFixed(60);
    ASSERT_GT(log.count("stay Floor"), 0);
    EXPECT_EQ(log.last.pointCount(), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(Ways, RestingContactTest,
                         ::testing::Values(RestCase{"EdgeOn", 0.0f, 2},
                                           RestCase{"OnACorner", 45.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TriggerRecordsTellTheOtherObjectsTagAndLayer) {
    class Keeper : public SwitchableComponent {
    public:
        // Kept after the hook returns, to show what the reference answers once its object is gone.
        ColliderRef other;
        void onTriggerEnter(const ColliderRef& o) override { other = o; }
    };
    auto& section = object("Section", {0, 0});
    section.setTag("DisasterSection");
    section.setLayer(9);
    box(section, {2, 2}).setTrigger(true);
    // Created inside the section, so the first step already enters it.
    auto& camera = object("Camera", {0, 0});
    box(camera, {1, 1});
    body(camera, BodyKind::Kinematic);
    auto& keeper = camera.addComponent<Keeper>();
    stepFixed();
    // Stops here if the hook never ran, since an empty reference would make the later checks
    // meaningless.
    ASSERT_TRUE(keeper.other);
    EXPECT_EQ(keeper.other.tag(), "DisasterSection");
    EXPECT_TRUE(keeper.other.hasTag("DisasterSection"));
    EXPECT_EQ(keeper.other.layer(), 9);
    EXPECT_EQ(keeper.other.sceneObject(), &section);
    destroyNow(section);
    // The kept reference notices the destruction: it turns false and answers with an empty tag and
    // layer -1.
    EXPECT_FALSE(keeper.other);
    EXPECT_EQ(keeper.other.tag(), "");
    EXPECT_EQ(keeper.other.layer(), -1);
}

TEST_F(PhysicsTest, ExitHooksMayDestroyWhatIsBeingRemoved) {
    class Demolisher : public SwitchableComponent {
    public:
        void onCollisionExit(const Contact& c) override {
            // Destroys the crate while its own setActive(false) call is still taking it out of the
            // world.
            if (c.otherSceneObject) destroyNow(*c.otherSceneObject);
        }
    };
    auto& floor = object("Floor", {0, 0});
    box(floor, {4, 1});
    auto& floorLog = floor.addComponent<ContactLog>();  // sees the record before the demolition
    floor.addComponent<Demolisher>();
    // Held by Ref because the crate dies during the test, and a plain reference could not tell.
    Ref<SceneObject> crate(object("Crate", {0, 0.99f}));
    box(*crate, {1, 1});
    body(*crate).setGravityFactor(1.0f);
    auto& child = SceneObject::create("Child", &crate->placement());
    // A second collider under the crate's body, raised clear of the floor, so the removal still
    // has work left when the hook destroys everything.
    box(child, {1, 1}).setOffset({0, 1});
    stepFixed(5);
    ASSERT_EQ(floorLog.count("enter Crate"), 1);

    // `child` is gone after this call along with its parent; only the Ref may be asked about the
    // crate.
    crate->setActive(false);  // the body and both colliders leave the world

    EXPECT_FALSE(crate);
    EXPECT_EQ(floorLog.count("exit Crate"), 1);
    // The floor's collider is the one left.
    EXPECT_EQ(physics.colliderCount(), 1);
    // Further steps would trip over any pair or body that still pointed at the destroyed crate.
    stepFixed(3);
    EXPECT_EQ(physics.touchingPairCount(), 0u);
}
