// The demo's race as the demo ships it: its race bundle built by our tool
// from content/demo, the map's dispatcher script and the race module, the
// map manager loading the race, a real physics world, run to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/gui/Stage.h"
#include "engine/gui/TextField.h"
#include "engine/lua/BaseScripts.h"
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
            if (!entry.contains("file")) continue;  // sprites cut from a texture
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
        // The result line needs the base scripts' value types and routines.
        engine::lua::BaseScripts::start(state());
        makeMapRoot("Map.MapEvents");
    }

    // The demo race asks the map manager for its race root and road.
    void loadRace() {
        state().doString(
            "require('Main.Race').load(SceneObject.Find('mapMgr'):GetComponent('MapMgr'))");
        settle(5);
        track_ = TrackMgr::inst();
        ASSERT_NE(track_, nullptr);
        race_ = track_->raceRoot();
    }

    std::string log() { return text("return table.concat(logged, '\\n')"); }

    // The stage's text fields showing exactly this text.
    int shown(const std::string& line) const {
        int count = 0;
        for (int i = 0; i < stage_.childCount(); ++i) {
            const auto* field = dynamic_cast<const engine::gui::TextField*>(stage_.childAt(i));
            count += field && field->visible() && field->text() == line;
        }
        return count;
    }

    engine::gui::Stage stage_{runtime_};
};

TEST_F(DemoRaceTest, TheDemoRaceRunsToTheFinishLoggingItsEvents) {
    runtime_.display().setSize(1080, 1920);
    loadRace();
    for (int i = 0; i < 1500 && text("return tostring(require('Main.Race').finished)") == "nil";
         ++i)
        settle(1, 0.02);
    const std::string events = log();
    EXPECT_NE(
        events.find("Map event OnSetMapFinished -1 2\nrace: road ready -1 2 view height 18.204\n"),
        std::string::npos)
        << events;
    EXPECT_NE(events.find("race: yidong PlayerCar "), std::string::npos);
    EXPECT_NE(events.find("race: sudu PlayerCar "), std::string::npos);
    EXPECT_NE(events.find("race: zhuanghui "), std::string::npos);
    EXPECT_NE(events.find("Car crossed the finish line after "), std::string::npos) << events;
    // The script stops the race where it ended: both drivers stay on the
    // stopped road under the result line.
    const std::string winner = text("return require('Main.Race').finished");
    settle(1, 0.02);
    EXPECT_FALSE(track_->hasStart);
    EXPECT_EQ(race_->placement().find("Player")->childCount(), 2);
    EXPECT_EQ(shown(winner == "PlayerCar" ? "You win!" : "The rival wins"), 1) << winner;
    const glm::vec3 stopped = track_->placement().position();
    settle(10, 0.02);
    EXPECT_EQ(track_->placement().position(), stopped);
    // Later it clears the road: cars and result gone, the road back at the origin.
    settle(200, 0.02);
    EXPECT_EQ(race_->placement().find("Player")->childCount(), 0);
    EXPECT_EQ(track_->placement().position(), glm::vec3(0.0f));
    EXPECT_EQ(shown(winner == "PlayerCar" ? "You win!" : "The rival wins"), 0);
    EXPECT_NE(log().find("race: road cleared"), std::string::npos) << log();
}

}  // namespace
}  // namespace city::test
