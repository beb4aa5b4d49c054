#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "TrafficFixture.h"
#include "engine/scene/TypeRegistry.h"
#include "map/MapObj.h"
#include "traffic/CarLight.h"
#include "traffic/NpcController.h"

namespace city::test {
namespace {

using engine::SceneObject;
using glm::vec3;

constexpr const char* kBendRoute =
    R"([{"x":0,"y":0,"z":0},{"x":1,"y":1,"z":0},{"x":3,"y":0,"z":0}])";

class NpcTrafficTest : public TrafficFixture {
protected:
    explicit NpcTrafficTest(Headlight headlight = Headlight::Template)
        : TrafficFixture(headlight) {}

    // Creates an NPC with the clock held still until its four looks arrived,
    // then starts its route again so that the first leg shows its look.
    SceneObject& npcOnRoute(const std::string& name, const char* route, float speed, int cd) {
        runtime_.frameTime().setScale(0.0);
        manager_->CreateNpc(name, route, 0, speed, cd);
        SceneObject* npc = manager_->GetNpcObj();
        EXPECT_NE(npc, nullptr);
        for (int i = 0; i < 20 && npc->children().size() < 4; ++i)
            settle();
        EXPECT_EQ(npc->children().size(), 4u);
        controller(*npc).NpcMoveStart(*NpcManager::ParseJson(route), speed, cd);
        runtime_.frameTime().setScale(1.0);
        return *npc;
    }
    static NpcController& controller(SceneObject& npc) {
        return *npc.getComponent<NpcController>();
    }
    // The names of the looks on show, in child order.
    static std::string shown(const SceneObject& npc) {
        std::string names;
        for (const auto& child : npc.children())
            if (child->isActive()) names += (names.empty() ? "" : "+") + child->name();
        return names;
    }
    // The same turn, whichever Euler angles name it.
    static void expectTurn(const SceneObject& object, const vec3& degrees,
                           const std::string& where) {
        const float dot =
            glm::dot(object.placement().rotation(), engine::quatFromEulerDegrees(degrees));
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << where;
    }
    static void expectNear(const vec3& got, const vec3& want, const std::string& where) {
        EXPECT_NEAR(got.x, want.x, 1e-4f) << where;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << where;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << where;
    }
};

TEST_F(NpcTrafficTest, CreatedNpcsStandAtTheFirstPointUnderTheManagerWithHiddenLooks) {
    runtime_.frameTime().setScale(0.0);
    manager_->CreateNpc("walker", kBendRoute, 3, 2.0f, 1);
    SceneObject* npc = manager_->GetNpcObj();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->name(), "walker");
    EXPECT_EQ(npc->parent(), map_);
    expectNear(npc->placement().position(), {0, 0, 0}, "world position kept");
    settle(8);
    ASSERT_EQ(npc->children().size(), 4u);
    for (const auto& look : npc->children()) {
        EXPECT_FALSE(look->isActive()) << look->name() << ": arrived after its leg began";
        EXPECT_EQ(queueOf(*look), NpcManager::kLookQueue) << look->name();
        EXPECT_EQ(look->placement().localPosition(), vec3(0.0f));
    }
    std::vector<std::string> names;
    for (const auto& look : npc->children())
        names.push_back(look->name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LD", "LU", "RD", "RU"}));
}

struct TraceRow {
    int frame;
    vec3 position;
    const char* shown;
    float alpha;  // of the look on show
    int index;
};

// Speed 2 at 0.25 s a frame: half a unit per frame. The first leg is sqrt 2
// long (3 frames), then the zero-length leg at (1, 1) takes two frames, the
// last leg sqrt 5 (5 frames); at the end the NPC waits 60 s (240 frames).
// A crowd of the same kind shares its four looks: they arrive within the
// frames one NPC's looks take, not one NPC after another.
TEST_F(NpcTrafficTest, ACrowdOfOneKindGetsItsLooksAsSoonAsOneNpcDoes) {
    constexpr int kCrowd = 60;
    runtime_.frameTime().setScale(0.0);
    std::vector<engine::Ref<SceneObject>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        manager_->CreateNpc(i % 2 ? "walker" : "car", kBendRoute, 3, 2.0f, 1);
        crowd.emplace_back(*manager_->GetNpcObj());
    }
    settle(20);
    int dressed = 0;
    for (const auto& npc : crowd)
        dressed += npc && npc->children().size() == 4u;
    EXPECT_EQ(dressed, kCrowd);
    // Every car's light part is switched with the others.
    ASSERT_TRUE(manager_->carLights);
    EXPECT_EQ(manager_->carLights->size(), size_t(kCrowd / 2 * 4));
}

// The van's "LU" is a text and its other looks are not in the bundle: each
// address is reported once, however many vans ask, nothing stays waiting on
// it, the vans still drive (hidden), and the walkers made among them dress.
TEST_F(NpcTrafficTest, LooksThatCannotLoadAreReportedOnceAndHoldNoOneBack) {
    engine::log::ScopedCapture log;
    runtime_.frameTime().setScale(0.0);
    std::vector<engine::Ref<SceneObject>> vans, walkers;
    for (int i = 0; i < 3; ++i) {
        manager_->CreateNpc("van", kBendRoute, 0, 2.0f, 1);
        vans.emplace_back(*manager_->GetNpcObj());
        manager_->CreateNpc("walker", kBendRoute, 0, 2.0f, 1);
        walkers.emplace_back(*manager_->GetNpcObj());
    }
    settle(20);
    manager_->CreateNpc("van", kBendRoute, 0, 2.0f, 1);  // after the failures
    vans.emplace_back(*manager_->GetNpcObj());
    settle(5);
    for (const char* code : {"LU", "LD", "RU", "RD"}) {
        const std::string address = std::string(NpcManager::kLookBundle) + "van_" + code;
        const std::vector<std::string> reports = log->texts(engine::log::Level::Warning, address);
        ASSERT_EQ(reports.size(), 1u) << address;
        EXPECT_NE(reports[0].find("no object template of that name"), std::string::npos)
            << reports[0];
    }
    EXPECT_EQ(manager_->lookLoadsInFlight(), 0u);
    for (const auto& walker : walkers)
        EXPECT_EQ(walker->children().size(), 4u);
    runtime_.frameTime().setScale(1.0);
    runtime_.step(0.25);
    for (const auto& van : vans) {
        EXPECT_TRUE(van->children().empty());
        EXPECT_EQ(shown(*van), "");
        expectNear(van->placement().position(), vec3(0.5f / std::sqrt(2.0f)) * vec3(1, 1, 0),
                   "a van drives on");
    }
}

TEST_F(NpcTrafficTest, ARouteIsTracedFrameByFrame) {
    SceneObject& npc = npcOnRoute("walker", kBendRoute, 2.0f, 1);
    NpcController& walker = controller(npc);
    EXPECT_EQ(shown(npc), "RU");
    EXPECT_EQ(alphaOf(*child(npc, "RU")), 0.0f) << "the first leg fades in from transparent";

    const float h = 0.5f / std::sqrt(2.0f);
    const vec3 last = vec3(2, -1, 0) / std::sqrt(5.0f) * 0.5f;
    const TraceRow rows[] = {
        {1, {h, h, 0}, "RU", 0, 0},
        {2, {2 * h, 2 * h, 0}, "RU", 0, 0},
        {3, {1, 1, 0}, "RU", 0, 0},  // lands on the point
        {4, {1, 1, 0}, "RU", 0, 1},  // the leg from (1, 1) to (1, 1)
        {5, {1, 1, 0}, "RD", 1, 2},  // the last leg, opaque
        {6, vec3(1, 1, 0) + last, "RD", 1, 2},
        {9, vec3(1, 1, 0) + 4.0f * last, "RD", 1, 2},
        {10, {3, 0, 0}, "RD", 1, 2},
        {11, {3, 0, 0}, "", 1, 2},  // the end: hidden, counting
        {249, {3, 0, 0}, "", 1, 2},
        {250, {0, 0, 0}, "RU", 0, 0},  // 60 s later, from the start again
        {251, {h, h, 0}, "RU", 0, 0},
    };
    int frame = 0;
    for (const TraceRow& row : rows) {
        while (frame < row.frame) {
            runtime_.step(0.25);
            ++frame;
        }
        const std::string where = "frame " + std::to_string(frame);
        expectNear(npc.placement().position(), row.position, where);
        EXPECT_EQ(shown(npc), row.shown) << where;
        EXPECT_EQ(walker.Index, row.index) << where;
        if (*row.shown) {
            EXPECT_EQ(alphaOf(*child(npc, row.shown)), row.alpha) << where;
        }
    }
    EXPECT_EQ(walker.CountMinute, 0);
    EXPECT_EQ(walker.CountTime, 0.0f);
    EXPECT_EQ(walker.CD, 1);
}

struct FadeRow {
    int frame;
    const char* shown;
    bool fadeIn, fadeOut;
    float alpha;
};

// The car's looks fade: in at 0.5 a second from transparent on the first
// leg (0.125 a frame here), again from transparent on the zero-length leg
// (Index still 0), and out at 0.3 a second from opaque on the last leg.
TEST_F(NpcTrafficTest, ACarFadesInOnItsFirstLegAndOutOnItsLast) {
    SceneObject& car = npcOnRoute("car", kBendRoute, 2.0f, 0);
    auto flag = [&](const char* look, const char* name) {
        engine::Component* fade = child(car, look)->getComponent("FadeInAndFadeOut");
        EXPECT_NE(fade, nullptr) << look;
        return fade && fade->typeInfo()->findField(name)->get(*fade).toBool();
    };
    EXPECT_TRUE(flag("RU", "IsFadeIn"));
    EXPECT_FALSE(flag("RU", "IsFadeOut"));
    const FadeRow rows[] = {
        {1, "RU", true, false, 0.125f}, {3, "RU", true, false, 0.375f},
        {4, "RU", true, false, 0.125f},  // transparent again, then one step
        {5, "RD", false, true, 1.0f},    // opaque; its fade starts with the next frame
        {6, "RD", false, true, 0.925f}, {10, "RD", false, true, 0.625f},
    };
    int frame = 0;
    for (const FadeRow& row : rows) {
        while (frame < row.frame) {
            runtime_.step(0.25);
            ++frame;
        }
        const std::string where = "frame " + std::to_string(frame);
        ASSERT_EQ(shown(car), row.shown) << where;
        EXPECT_EQ(flag(row.shown, "IsFadeIn"), row.fadeIn) << where;
        EXPECT_EQ(flag(row.shown, "IsFadeOut"), row.fadeOut) << where;
        EXPECT_NEAR(alphaOf(*child(car, row.shown)), row.alpha, 1e-5f) << where;
    }
    // Its light part runs one step ahead of the body.
    EXPECT_NEAR(alphaOf(*child(car, "RD/Beam")), 0.625f - 0.075f, 1e-5f);
    EXPECT_TRUE(flag("RU", "IsFadeIn")) << "a hidden look keeps its flag until shown again";
    EXPECT_NEAR(alphaOf(*child(car, "RU")), 0.125f, 1e-5f);
}

TEST_F(NpcTrafficTest, LegsAlongOneAxisKeepThePreviousLook) {
    SceneObject& npc = npcOnRoute(
        "walker", R"([{"x":0,"y":0},{"x":1,"y":1},{"x":3,"y":1},{"x":3,"y":-1}])", 4.0f, 1);
    // 1 unit a frame: (1,1) after 2 frames, the zero leg, then along x.
    runtime_.stepFrames(4, 0.25);
    EXPECT_EQ(controller(npc).Index, 2);
    EXPECT_EQ(shown(npc), "RU");
    EXPECT_EQ(alphaOf(*child(npc, "RU")), 1.0f) << "a later leg is opaque";
    expectNear(npc.placement().position(), {1, 1, 0}, "leg start");
    runtime_.step(0.25);
    expectNear(npc.placement().position(), {2, 1, 0}, "along x");
    EXPECT_EQ(shown(npc), "RU");
}

TEST_F(NpcTrafficTest, AFirstLegAlongOneAxisShowsNoLook) {
    SceneObject& npc =
        npcOnRoute("walker", R"([{"x":0,"y":0},{"x":0,"y":2},{"x":1,"y":3}])", 1.0f, 1);
    EXPECT_EQ(shown(npc), "");
    EXPECT_EQ(controller(npc).CurrDirection, "");
}

TEST_F(NpcTrafficTest, LaterLegsShowTheEffectPartsThatAreOnShow) {
    SceneObject& npc = npcOnRoute("walker", kBendRoute, 2.0f, 1);
    SceneObject* dust = child(npc, "RU/uieffect_dust");
    SceneObject* glow = child(npc, "RU/night_glow");
    ASSERT_TRUE(dust && glow);
    dust->setActive(false);
    child(npc, "RU")->placement().find("uieffect_dust");
    runtime_.stepFrames(4, 0.25);  // the zero leg: Index still 0 when it began
    EXPECT_FALSE(dust->isActive());
    // Only parts active at the turn are visited, so hidden ones stay hidden.
    runtime_.step(0.25);
    EXPECT_EQ(shown(npc), "RD");
    EXPECT_FALSE(child(npc, "RD/night_glow")->isActive());
    EXPECT_TRUE(child(npc, "RD/uieffect_dust")->isActive());
}

struct WaitCase {
    int cd;
    int framesAtTheEnd;  // after arriving, 0.25 s each
    bool restarted;
};

TEST_F(NpcTrafficTest, TheWaitAtTheEndLastsCdMinutes) {
    const WaitCase cases[] = {
        {0, 1, true},     // at once, on the first frame at the end
        {1, 239, false},  // 59.75 s
        {1, 240, true},  {2, 479, false}, {2, 480, true}, {-1, 1000, false},  // never
    };
    for (const WaitCase& c : cases) {
        SceneObject& npc = npcOnRoute("walker", R"([{"x":0,"y":0},{"x":1,"y":1}])", 100.0f, c.cd);
        runtime_.stepFrames(2, 0.25);  // lands, then takes the zero leg
        ASSERT_EQ(controller(npc).Index, 1) << "cd " << c.cd;
        runtime_.stepFrames(c.framesAtTheEnd - 1, 0.25);
        if (c.framesAtTheEnd > 1) {
            EXPECT_EQ(shown(npc), "") << "cd " << c.cd;
        }
        runtime_.step(0.25);
        const std::string where =
            "cd " + std::to_string(c.cd) + " after " + std::to_string(c.framesAtTheEnd) + " frames";
        EXPECT_EQ(controller(npc).Index == 0, c.restarted) << where;
        EXPECT_EQ(shown(npc), c.restarted ? "RU" : "") << where;
        expectNear(npc.placement().position(), c.restarted ? vec3(0, 0, 0) : vec3(1, 1, 0), where);
        engine::destroyNow(npc);
    }
}

TEST_F(NpcTrafficTest, AOnePointRouteStandsStillWithEveryLookHidden) {
    manager_->CreateNpc("walker", R"([{"x":4,"y":5,"z":0}])", 1, 2.0f, 1);
    SceneObject* npc = manager_->GetNpcObj();
    ASSERT_NE(npc, nullptr);
    settle(30);
    EXPECT_EQ(npc->children().size(), 4u);
    EXPECT_EQ(shown(*npc), "");
    expectNear(npc->placement().position(), {4, 5, 0}, "where it was made");
    EXPECT_TRUE(controller(*npc).MovePointList.empty());
}

TEST_F(NpcTrafficTest, RoutesWithoutPointsCreateNothing) {
    for (const char* route : {"null", "[]", "[1]", "{", "[{\"x\":\"a\"}]"}) {
        EXPECT_THROW(manager_->CreateNpc("walker", route, 0, 1.0f, 1), std::invalid_argument)
            << route;
        EXPECT_TRUE(map_->children().empty()) << route;
        EXPECT_EQ(manager_->GetNpcObj(), nullptr);
    }
}

TEST_F(NpcTrafficTest, SpeedsAndPointsThatAreNotFiniteAreRefused) {
    EXPECT_THROW(manager_->CreateNpc("walker", kBendRoute, 0, NAN, 1), std::invalid_argument);
    EXPECT_THROW(manager_->CreateNpc("walker", kBendRoute, 0, INFINITY, 1), std::invalid_argument);
    EXPECT_TRUE(map_->children().empty()) << "refused before any NPC was made";
    manager_->CreateNpc("walker", kBendRoute, 0, 1.0f, 1);
    NpcController& walker = controller(*manager_->GetNpcObj());
    const std::vector<vec3> bad[] = {{{0, 0, 0}, {NAN, 1, 0}}, {{0, 0, 0}, {1, 1, -INFINITY}}};
    for (const auto& route : bad)
        EXPECT_THROW(walker.NpcMoveStart(route, 1.0f, 1), std::invalid_argument);
    EXPECT_THROW(walker.NpcMoveStart({{0, 0, 0}, {1, 1, 0}}, NAN, 1), std::invalid_argument);
    EXPECT_EQ(walker.Speed, 1.0f);
    EXPECT_EQ(walker.MovePointList.size(), 3u) << "the route it had stays";
}

TEST_F(NpcTrafficTest, TheMapSwitchesTheCarLightsForDayAndNight) {
    auto& mapObj = map_->addComponent<MapObj>();
    runtime_.frameTime().setScale(0.0);
    manager_->CreateNpc("car", kBendRoute, 3, 1.0f, 1);
    settle(8);
    ASSERT_EQ(manager_->carLights->size(), 4u);
    mapObj.SetDayOrNight(true);
    EXPECT_EQ(manager_->showCarLight, 1);
    for (const auto& light : *manager_->carLights)
        EXPECT_TRUE(light->isActive());
    mapObj.SetDayOrNight(false);
    EXPECT_EQ(manager_->showCarLight, 0);
    for (const auto& light : *manager_->carLights)
        EXPECT_FALSE(light->isActive());
}

TEST_F(NpcTrafficTest, CarLightsFollowTheDayAndNightSwitch) {
    manager_->SetCarLight(1);  // before any NPC exists
    runtime_.frameTime().setScale(0.0);
    manager_->CreateNpc("car", kBendRoute, 3, 1.0f, 1);
    SceneObject* car = manager_->GetNpcObj();
    settle(8);
    ASSERT_EQ(car->children().size(), 4u);
    ASSERT_EQ(manager_->carLights->size(), 4u);
    for (const auto& light : *manager_->carLights) {
        EXPECT_TRUE(light->isActive()) << light->parent()->name();
        EXPECT_EQ(queueOf(*light), NpcManager::kLightQueue);
    }
    manager_->SetCarLight(0);
    for (const auto& light : *manager_->carLights)
        EXPECT_FALSE(light->isActive());
    manager_->SetCarLight(2);
    EXPECT_FALSE((*manager_->carLights)[0]->isActive()) << "only 1 means on";
    EXPECT_EQ(manager_->showCarLight, 2);

    engine::destroyNow(*car);
    manager_->SetCarLight(1);  // the lights went with their car
    EXPECT_EQ(manager_->carLights->size(), 4u);
    EXPECT_FALSE((*manager_->carLights)[0]);
}

// The car turns from "RU" to "RD" at (1, 1): each look loads its headlight
// when first shown, placed for its own direction.
TEST_F(NpcTrafficTest, TheHeadlightFollowsTheTurn) {
    SceneObject& car = npcOnRoute("car", kBendRoute, 2.0f, 1);
    settle(6);
    SceneObject* ru = child(car, "RU/CarLight");
    ASSERT_NE(ru, nullptr) << "loaded when the look was shown";
    EXPECT_TRUE(ru->isActive()) << "showLight is set in the look";
    EXPECT_EQ(queueOf(*ru), 3051);
    expectNear(ru->placement().localPosition(), {0.46f, 0.29f, 0}, "RU headlight");
    expectTurn(*ru, {0, 180, 0}, "RU headlight turn");
    EXPECT_EQ(child(car, "RD/CarLight"), nullptr) << "not shown yet";
    // The 0.1 s frames above moved the car; run to the turn.
    for (int i = 0; i < 40 && controller(car).CurrDirection != "RD"; ++i)
        runtime_.step(0.25);
    ASSERT_EQ(shown(car), "RD");
    settle(6);
    SceneObject* rd = child(car, "RD/CarLight");
    ASSERT_NE(rd, nullptr);
    expectNear(rd->placement().localPosition(), {0.46f, -0.30f, 0}, "RD headlight");
    expectTurn(*rd, {180, 180, 0}, "RD headlight turn");
    EXPECT_EQ(child(car, "LU/CarLight"), nullptr);
    EXPECT_EQ(child(car, "LD/CarLight"), nullptr);
}

class BrokenHeadlightTest : public NpcTrafficTest,
                            public testing::WithParamInterface<TrafficFixture::Headlight> {
protected:
    BrokenHeadlightTest() : NpcTrafficTest(GetParam()) {}
};

// Three cars show "RU" and then "RD", and each look asks for the headlight
// when first shown: it is reported once for them all, the looks shown after
// the report do not ask again, and the cars drive on with their looks.
TEST_P(BrokenHeadlightTest, IsReportedOnceAndNotAskedForAgain) {
    engine::log::ScopedCapture log;
    std::vector<SceneObject*> cars;
    for (int i = 0; i < 3; ++i)
        cars.push_back(&npcOnRoute("car", kBendRoute, 2.0f, 1));
    settle(6);
    auto reports = [&log] { return log->texts(engine::log::Level::Warning, CarLight::kAddress); };
    ASSERT_EQ(reports().size(), 1u) << "the looks first shown were refused";
    auto turned = [&cars] {
        for (SceneObject* car : cars)
            if (controller(*car).CurrDirection != "RD") return false;
        return true;
    };
    // Every answered load counts on the bundle, a refused one too.
    const int served = countOf("model/npc/npc");
    for (int i = 0; i < 40 && !turned(); ++i)
        runtime_.step(0.25);
    ASSERT_TRUE(turned());
    settle(6);
    EXPECT_EQ(countOf("model/npc/npc"), served) << "the RD looks asked again";
    const std::vector<std::string> all = reports();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find("no object template of that name"), std::string::npos) << all[0];
    for (SceneObject* car : cars) {
        EXPECT_EQ(shown(*car), "RD");
        EXPECT_EQ(child(*car, "RU/CarLight"), nullptr);
        EXPECT_EQ(child(*car, "RD/CarLight"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(MissingOrAText, BrokenHeadlightTest,
                         testing::Values(TrafficFixture::Headlight::Missing,
                                         TrafficFixture::Headlight::Text));

}  // namespace
}  // namespace city::test
