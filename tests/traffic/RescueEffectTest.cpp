/*
 * Checks how rescue scenes put vehicles on named markers, and how a car's headlight is placed for
 * its look. The fixture builds two sections of markers; EffectStart takes a vehicle kind, a
 * section number and whether lights show, and the vehicles arrive while settle() runs, so most
 * results are read after it. curShowObjs lists the current scene's vehicles through references
 * that turn false once a vehicle is destroyed, which is how the tests see a scene end. Starting a
 * scene also ends the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrafficFixture.h"
#include "traffic/CarLight.h"
#include "traffic/DisasterRescueEffectController.h"

namespace city::test {
namespace {

using engine::SceneObject;

// Sections "s_12" (markers facing LU and RD, one without a code, one hidden,
// one nested) and "s_7" (one LU marker); vehicles of manage type 3 exist for
// LU and RD only, type 4 has a text for LU.
class RescueEffectTest : public TrafficFixture {
protected:
    // The number given to EffectStart selects the child named "s_" plus that number, so 12 means
    // "s_12".
    RescueEffectTest() {
        auto& area = SceneObject::create("Disasters");
        rescue_ = &area.addComponent<DisasterRescueEffectController>();
        auto& s12 = SceneObject::create("s_12", &area.placement());
        marker("m_LU", s12);
        marker("m_RD", s12);
        marker("m_plain", s12);
        marker("m_hidden_LU", s12).setActive(false);
        // children()[0] is the first m_LU, so that marker must be created before this line. The
        // nested marker shows that the search goes below a section's direct children.
        marker("m_inner_LU", *s12.children()[0]);
        marker("m_LU", SceneObject::create("s_7", &area.placement()));
    }
    SceneObject& marker(const std::string& name, SceneObject& parent) {
        auto& m = SceneObject::create(name, &parent.placement());
        // The new marker is already counted among the children, so siblings stand at x = 1, 2, 3
        // and so on, away from the section's origin.
        m.placement().setLocalPosition({static_cast<float>(parent.children().size()), 1, 0});
        return m;
    }
    // Marker name -> vehicle name, for every vehicle on show.
    std::vector<std::string> onShow() const {
        std::vector<std::string> out;
        // References to destroyed vehicles test false and are skipped. An entry reads
        // marker:vehicle because a vehicle is a child of its marker.
        for (const auto& vehicle : rescue_->curShowObjs)
            if (vehicle) out.push_back(vehicle->parent()->name() + ":" + vehicle->name());
        return out;
    }

    DisasterRescueEffectController* rescue_ = nullptr;
};

// The code may stand anywhere in the name, but case matters: "lu" falls back to RD, as does a name
// without a code. With two codes the position does not decide, since "RU_LD" gives LD.
TEST_F(RescueEffectTest, MarkersFaceByTheCodeInTheirNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"m_LU", "LU"},  {"LD_2", "LD"},  {"x_RU", "RU"},  {"m_RD", "RD"},
        {"plain", "RD"}, {"LU_RD", "LU"}, {"RU_LD", "LD"}, {"lu", "RD"},
    };
    for (const auto& [name, code] : cases)
        EXPECT_STREQ(DisasterRescueEffectController::markerDirection(name), code) << name;
}

TEST_F(RescueEffectTest, AScenePlacesAVehicleOnEveryActiveMarker) {
    rescue_->EffectStart(3, 12, true);
    settle(8);
    // The order is depth first: the nested marker follows its parent m_LU and comes before m_RD.
    // The hidden marker gets nothing, and m_plain takes the RD default.
    EXPECT_EQ(onShow(), (std::vector<std::string>{"m_LU:dis_3_lu", "m_inner_LU:dis_3_lu",
                                                  "m_RD:dis_3_rd", "m_plain:dis_3_rd"}));
    for (const auto& vehicle : rescue_->curShowObjs) {
        // A zero local position puts the vehicle exactly on its marker, wherever the marker
        // stands.
        EXPECT_EQ(vehicle->placement().localPosition(), glm::vec3(0.0f));
        EXPECT_EQ(queueOf(*vehicle), DisasterRescueEffectController::kVehicleQueue);
        SceneObject* siren = child(*vehicle, "Beam");
        ASSERT_NE(siren, nullptr);
        EXPECT_TRUE(siren->isActive());
        EXPECT_EQ(queueOf(*siren), DisasterRescueEffectController::kLightQueue);
    }
}

TEST_F(RescueEffectTest, LightsStayOffWithoutShowLightAndMissingKindsLeaveMarkersEmpty) {
    engine::log::ScopedCapture log;
    rescue_->EffectStart(3, 7, false);
    settle(8);
    ASSERT_EQ(onShow(), (std::vector<std::string>{"m_LU:dis_3_lu"}));
    // The light part is still there, only switched off.
    EXPECT_FALSE(child(*rescue_->curShowObjs[0], "Beam")->isActive());

    rescue_->EffectStart(9, 12, true);  // no vehicles of kind 9
    settle(8);
    EXPECT_TRUE(onShow().empty());
    // Besides adding nothing, the scene of kind 9 has cleared away the vehicle of the scene
    // before.
    EXPECT_TRUE(rescue_->curShowObjs.empty());
}

// Each address that cannot load is reported once, however many markers and
// scenes ask for it, and is not asked for again; the next scene still shows.
TEST_F(RescueEffectTest, VehiclesThatCannotLoadAreReportedOnceAndNotAskedForAgain) {
    struct Case {
        int kind;
        int section;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {9, 12, {"Model/Npc/npc@Dis_9_LU", "Model/Npc/npc@Dis_9_RD"}},  // none in the bundle
        {4, 7, {"Model/Npc/npc@Dis_4_LU"}},                             // a text
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps one kind's reports out of the other's count, while
        // spanning all three scenes of its own.
        engine::log::ScopedCapture log;
        for (int scene = 0; scene < 3; ++scene) {
            rescue_->EffectStart(c.kind, c.section, true);
            // The first scene has to ask in order to learn of the failure. Later ones are checked
            // right after EffectStart, before settle() could work off any request.
            if (scene > 0) {
                EXPECT_TRUE(resources_->loadRequests().empty())
                    << "kind " << c.kind << " asked again in scene " << scene;
            }
            settle(8);
            EXPECT_TRUE(rescue_->curShowObjs.empty()) << "kind " << c.kind;
        }
        for (const std::string& address : c.addresses) {
            const std::vector<std::string> reports =
                log->texts(engine::log::Level::Warning, address);
            // Kind 9 in section 12 has four active markers but two directions, so over three
            // scenes twelve placements lead to one report for each of two addresses.
            ASSERT_EQ(reports.size(), 1u) << address;
            EXPECT_NE(reports[0].find("no object template of that name"), std::string::npos)
                << reports[0];
        }
    }
    // The controller remembers failures by address, so a kind that loads is unaffected by the two
    // that did not.
    rescue_->EffectStart(3, 7, true);
    settle(8);
    EXPECT_EQ(onShow(), (std::vector<std::string>{"m_LU:dis_3_lu"}));
}

TEST_F(RescueEffectTest, OneSceneAtATime) {
    rescue_->EffectStart(3, 12, true);
    settle(8);
    // A copy, because the controller's own list is replaced by the next scene; the copied
    // references still tell whether the old vehicles live.
    std::vector<engine::Ref<SceneObject>> first = rescue_->curShowObjs;
    ASSERT_EQ(first.size(), 4u);
    rescue_->EffectStart(3, 7, true);
    settle(8);
    for (const auto& vehicle : first)
        EXPECT_FALSE(vehicle) << "removed before the next scene";
    EXPECT_EQ(onShow(), (std::vector<std::string>{"m_LU:dis_3_lu"}));
    // Exactly one child: the new scene placed its vehicle once, and the s_12 scene had put nothing
    // here.
    EXPECT_EQ(rescue_->placement().find("s_7/m_LU")->childCount(), 1);

    std::vector<engine::Ref<SceneObject>> second = rescue_->curShowObjs;
    // The running scene is ended even though the new section does not exist, so an unknown number
    // works like a plain end.
    rescue_->EffectStart(3, 99, true);  // no such section: the scene still ends
    settle(2);
    EXPECT_FALSE(second[0]);
    EXPECT_TRUE(rescue_->curShowObjs.empty());
}

// EffectEnd does not cancel loads under way. A late vehicle is still placed and entered in
// curShowObjs, and that entry is what lets the next EffectEnd remove it.
TEST_F(RescueEffectTest, VehiclesArrivingAfterTheEndStayUntilTheNextEnd) {
    rescue_->EffectStart(3, 7, true);
    rescue_->EffectEnd();  // before the vehicle arrived
    settle(8);
    ASSERT_EQ(rescue_->curShowObjs.size(), 1u);
    engine::Ref<SceneObject> late = rescue_->curShowObjs[0];
    EXPECT_TRUE(late);
    rescue_->EffectEnd();
    settle();
    EXPECT_FALSE(late);
    EXPECT_TRUE(rescue_->curShowObjs.empty());
}

TEST_F(RescueEffectTest, HeadlightsArePlacedByTheLooksDirection) {
    struct Case {
        const char* look;
        glm::vec3 position;
        bool turned;
        glm::vec3 degrees;
    };
    const Case cases[] = {
        {"car_LU", {-0.49f, 0.28f, 0}, false, {}},
        {"car_RU", {0.46f, 0.29f, 0}, true, {0, 180, 0}},
        {"car_LD", {-0.48f, -0.28f, 0}, true, {180, 0, 0}},
        {"car_RD", {0.46f, -0.30f, 0}, true, {180, 180, 0}},
        {"LURD", {-0.49f, 0.28f, 0}, false, {}},  // the first code wins
        {"car", {7, 8, 9}, false, {}},            // none: left as it is
    };
    for (const Case& c : cases) {
        auto& look = SceneObject::create(c.look);
        // The tilt separates world from local rotation. The light's position is checked in the
        // look's own space, but its turn is compared as a world rotation, so the 30 degrees must
        // not show up in it.
        look.placement().setAngles({0, 0, 30});
        auto& light = SceneObject::create("CarLight", &look.placement());
        light.placement().setLocalPosition({7, 8, 9});
        // A start away from zero shows that LU and names without a code leave the rotation alone
        // instead of resetting it.
        light.placement().setLocalAngles({10, 0, 0});
        const glm::quat before = light.placement().rotation();
        auto& headlight = look.addComponent<CarLight>();
        // The light is handed over directly, so SetCarDirection() can be called without loading
        // one first.
        headlight.carLightObj = light;
        headlight.SetCarDirection();
        EXPECT_EQ(light.placement().localPosition(), c.position) << c.look;
        const glm::quat want = c.turned ? engine::quatFromEulerDegrees(c.degrees) : before;
        // A quaternion and its negative are the same rotation, so the absolute dot product is 1
        // whenever the two turns agree.
        EXPECT_NEAR(std::fabs(glm::dot(light.placement().rotation(), want)), 1.0f, 1e-5f) << c.look;
    }
}

}  // namespace
}  // namespace city::test
