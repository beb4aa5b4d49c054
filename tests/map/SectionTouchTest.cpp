// Section overlays in the UI camera's space highlighted by a script when a
// tap lands on them.
#include <gtest/gtest.h>

#include <string>

#include "MapSceneFixture.h"
#include "engine/render/SpriteDrawable.h"
#include "map/SecMgr.h"

namespace city::test {
namespace {

// Two sections in stage-camera units (screen pixels from the screen's
// middle): "north" 100 x 60 around (300, 200), "south" around (-300, -200).
constexpr const char* kSections = R"({"objects": [
  {"name": "north", "position": [300, 200, 0], "components": [{"type": "SecMgr"},
     {"type": "SpriteDrawable"},
     {"type": "PolygonCollider", "fields": {"points": [[-50, -30], [50, -30], [50, 30], [-50, 30]]}}]},
  {"name": "south", "position": [-300, -200, 0], "components": [{"type": "SecMgr"},
     {"type": "SpriteDrawable"},
     {"type": "PolygonCollider", "fields": {"points": [[-50, -30], [50, -30], [50, 30], [-50, 30]]}}]}]})";

// Loads two sections from JSON and lets a Lua handler do the highlighting, so a tap passes through
// input, script and SecMgr as one chain. The handler asks each section in turn whether the tap hit
// it, then tints, animates and records it.
class SectionTouchTest : public MapSceneFixture {
protected:
    SectionTouchTest() {
        addToMap(kSections);
        // White to begin with, so that any tint shows and an untouched section can be compared
        // with plain white.
        for (const char* name : {"north", "south"})
            material(name).setColor(glm::vec4(1.0f));
        runtime_.step(kFrame);
        lua_->DoString(R"(
            highlighted = {}
            function onTap(pos)
                for _, name in ipairs({'north', 'south'}) do
                    local sec = SceneObject.Find('mapMgr/' .. name):GetComponent('SecMgr')
                    if sec:Isclick(pos) then
                        sec:SetColor('#FF4040')
                        sec:DoClickAni()
                        highlighted[#highlighted + 1] = name
                    end
                end
            end)");
    }
    // The name must be that of a loaded section: the lookup result is dereferenced unchecked.
    engine::SceneObject& section(const std::string& name) {
        return *runtime_.scene().findByPath("mapMgr/" + name);
    }
    engine::Material& material(const std::string& name) {
        return *section(name).getComponent<engine::SpriteDrawable>()->material();
    }
    // Names in the order they were hit, joined by spaces; an empty string when no section was.
    std::string highlighted() {
        return lua_->DoString("return table.concat(highlighted, ' ')").at(0).asString();
    }
};

TEST_F(SectionTouchTest, ATapHighlightsTheSectionUnderIt) {
    // An offset of (340, 220) from the middle lies inside north, which spans x 250 to 350 and y
    // 170 to 230.
    tapAt({960 + 340, 540 + 220});
    EXPECT_EQ(highlighted(), "north");
    // Hex 40 is 64, so green and blue drop to 64/255 while red stays full.
    EXPECT_EQ(material("north").color(), glm::vec4(1, 64 / 255.0f, 64 / 255.0f, 1));
    EXPECT_EQ(material("south").color(), glm::vec4(1.0f));
    // Read straight after the tap, while the click animation is still under way; the twelve frames
    // below let it run out.
    EXPECT_LT(section("north").placement().localScale().x, 1.0f) << "pressed";
    runtime_.stepFrames(12, kFrame);
    EXPECT_FLOAT_EQ(section("north").placement().localScale().x, 1.0f) << "released";
    EXPECT_FLOAT_EQ(section("south").placement().localScale().x, 1.0f);
}

TEST_F(SectionTouchTest, ATapBesideEverySectionHighlightsNone) {
    // Ten units right of north's edge at 350, then the gap between the sections, then south's x
    // with north's y.
    for (const glm::vec2 at :
         {glm::vec2(960 + 360, 540 + 200), glm::vec2(960, 540), glm::vec2(960 - 300, 540 + 200)})
        tapAt(at);
    EXPECT_EQ(highlighted(), "");
    // Inside south, x -350 to -250 and y -230 to -170. This hit shows that the handler was
    // working, so the empty result above means real misses.
    tapAt({960 - 260, 540 - 180});
    EXPECT_EQ(highlighted(), "south");
}

}  // namespace
}  // namespace city::test
