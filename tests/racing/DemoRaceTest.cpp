// The demo's race as the demo ships it: its race bundle built by our tool
// from content/demo, its dispatcher script and race module, a real physics
// world, run to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/scene/ObjectTemplate.h"
#include "racing/RaceFixture.h"

namespace city::test {
namespace {

const fs::path kDemo = fs::path(CITY_FIXTURES) / ".." / ".." / "content" / "demo";

class DemoRaceTest : public RaceFixture {
protected:
    DemoRaceTest() {
        nlohmann::json bundles;
        std::ifstream(kDemo / "bundles.json") >> bundles;
        const nlohmann::json race = bundles["bundles"]["demo/race"];
        for (const auto& entry : race) {
            const std::string file = entry["file"];
            fs::create_directories((sources() / file).parent_path());
            fs::copy_file(kDemo / file, sources() / file, fs::copy_options::overwrite_existing);
        }
        build(nlohmann::json{{"demo/race", race}}.dump());
        initialize();
        state().addSearchPath((kDemo / "lua").string());
        state().doString(R"(
            logged = {}
            function print_log(...)
                local parts = {}
                for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end
                logged[#logged + 1] = table.concat(parts, ' ')
            end)");
        makeMapRoot("Main.MapEvents");
        auto& rig = engine::SceneObject::create("RacingRig");
        rig.addComponent<engine::Camera>();
        rig.addComponent<CameraForRacing>();
        rig.setActive(false);
        rig_->rig = engine::Ref<engine::SceneObject>(rig);
    }

    // What the map manager's LoadRacingMap does with the demo's two addresses.
    void loadRace() {
        engine::Ref<engine::Object> root;
        resources_->LoadPrefab("demo/race@race/RaceRoot",
                               [&root](engine::Ref<engine::Object> t) { root = t; });
        settle(5);
        auto* prefab = dynamic_cast<engine::ObjectTemplate*>(root.get());
        ASSERT_NE(prefab, nullptr);
        race_ = prefab->instantiate(&mapRoot_->placement());
        track_ = race_->findComponent<TrackMgr>();
        ASSERT_NE(track_, nullptr);
        track_->LoadTrack("demo/race@race/Road");
    }

    std::string log() { return text("return table.concat(logged, '\\n')"); }
};

TEST_F(DemoRaceTest, TheDemoRaceRunsToTheFinishLoggingItsEvents) {
    runtime_.display().setSize(1080, 1920);
    loadRace();
    for (int i = 0; i < 1500 && text("return tostring(require('Main.Race').finished)") == "nil";
         ++i)
        settle(1, 0.02);
    const std::string events = log();
    EXPECT_NE(events.find("race: road ready -1 2 view height 18.204\n"), std::string::npos);
    EXPECT_NE(events.find("race: sudu PlayerCar "), std::string::npos);
    EXPECT_NE(events.find("race: daoju PlayerCar Pickup 0.000"), std::string::npos);
    EXPECT_NE(events.find("race: zhuanghui "), std::string::npos);
    EXPECT_NE(events.find("Car crossed the finish line after "), std::string::npos) << events;
    // The script ends the race: cars cleared, the road back at the origin.
    settle(1, 0.02);
    EXPECT_FALSE(track_->hasStart);
    EXPECT_EQ(race_->placement().find("Player")->childCount(), 0);
    EXPECT_EQ(track_->placement().position(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace city::test
