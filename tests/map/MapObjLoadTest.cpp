// A map's home building and flag from real bundles: what is shown, what a
// failed load leaves, and which of two pole requests wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/GameApp.h"
#include "engine/assets/Image.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/render/SkinnedMeshDrawable.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/MapObj.h"
#include "resources/BundleFixture.h"

namespace city::test {
namespace {

// Four bytes a pixel, so an 8 by 8 image takes 256. The cast comes first so that the whole product
// is computed as size_t and not as int.
std::vector<uint8_t> png(int width, int height) {
    engine::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    return image.encodePng();
}

class MapObjLoadTest : public BundleFixture {
protected:
    MapObjLoadTest() {
        GameApp::install();
        writeSource("house.json", R"({"objects": [{"name": "House",
            "components": [{"type": "HomeBuildingItem",
                "fields": {"dayObj": {"ref": "House/day"}, "nightObj": {"ref": "House/night"}}}],
            "children": [{"name": "day"}, {"name": "night"}]}]})");
        // The images have no content of their own, since the tests tell textures and sprites apart
        // by name. They must exist before build, whose manifest refers to them.
        for (const char* name : {"red.png", "atlas.png", "atlas2.png"}) {
            const auto bytes = png(8, 8);
            writeFile(sources() / name, std::string(bytes.begin(), bytes.end()));
        }
        // pole_a and pole_b are the left and right halves of one atlas and share a bundle, while
        // pole_c lives in another. This lets the pole tests pair requests within one bundle and
        // across two.
        build(R"({
            "map/home": [{"file": "house.json", "name": "house", "type": "template"}],
            "map/flags": [{"file": "red.png", "name": "red", "type": "texture"}],
            "map/poles": [{"file": "atlas.png", "name": "atlas", "type": "texture"},
                {"name": "pole_a", "type": "sprite", "texture": "atlas", "rect": [0, 0, 4, 8]},
                {"name": "pole_b", "type": "sprite", "texture": "atlas", "rect": [4, 0, 4, 8]}],
            "map/poles2": [{"file": "atlas2.png", "name": "atlas2", "type": "texture"},
                {"name": "pole_c", "type": "sprite", "texture": "atlas2", "rect": [0, 0, 8, 8]}]})");
        initialize();
        // The container starts with a placeholder, so a home building that arrives has to replace
        // what is there. If it were merely added, onlyHome would count two children.
        auto& container = engine::SceneObject::create("home", &map_.sceneObject().placement());
        engine::SceneObject::create("placeholder", &container.placement());
        map_.homeBuilding = container;
    }

    void settleLoads() { settle(6); }
    // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. With no child at all, at(0) throws instead of handing out a bad reference.
    const engine::SceneObject& onlyHome() {
        EXPECT_EQ(map_.homeBuilding->children().size(), 1u);
        return *map_.homeBuilding->children().at(0);
    }
    // The pole starts inactive, so finding it active shows that SetFlag switched it on. The pole's
    // sprite drawable sits on the child object and the cloth's mesh drawable on the flag object
    // itself.
    FlagObj& addFlag() {
        auto& object = engine::SceneObject::create("flag", &map_.sceneObject().placement());
        FlagObj& flag = object.addComponent<FlagObj>();
        auto& pole = engine::SceneObject::create("pole", &object.placement());
        pole.setActive(false);
        flag.sr = pole.addComponent<engine::SpriteDrawable>();
        flag.srr = object.addComponent<engine::SkinnedMeshDrawable>();
        flag.mat = engine::Material::create("Cloth");
        map_.flag = object;
        return flag;
    }

    // This initialiser runs after the base class's constructor and before the body of this one, so
    // the map already exists when the body hangs the container under it. The fixture holds a mere
    // reference; the component belongs to its scene object.
    MapObj& map_ = engine::SceneObject::create("map").addComponent<MapObj>();
};

TEST_F(MapObjLoadTest, TheHomeBuildingArrivesWithTheMapsNight) {
    // The map starts at night and has no overlay, so this request leaves isNight true. The house
    // that arrives later must therefore show its night image.
    map_.SetDayOrNight(false);
    EXPECT_TRUE(map_.isNight) << "no night overlay: the state stays";
    map_.SetHomeBuilding("map/home@prefabs/house");
    EXPECT_EQ(map_.homeBuildUrl, "") << "nothing changes before the template arrives";
    settleLoads();
    EXPECT_EQ(map_.homeBuildUrl, "map/home@prefabs/house");
    const engine::SceneObject& house = onlyHome();
    EXPECT_EQ(house.name(), "House");
    EXPECT_EQ(house.placement().localPosition(), glm::vec3(0.0f));
    const auto* item = house.getComponent<HomeBuildingItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->nightObj->isActive());
    EXPECT_FALSE(item->dayObj->isActive());

    // Comparing object addresses proves that the very same house is still there; a reload would
    // create another object with an equal name.
    map_.SetHomeBuilding("map/home@prefabs/house");
    settleLoads();
    EXPECT_EQ(&onlyHome(), &house) << "the same address loads nothing";

    map_.SetHomeBuilding("map/home@prefabs/missing");
    settleLoads();
    EXPECT_EQ(&onlyHome(), &house) << "a failed load changes nothing";
    EXPECT_EQ(map_.homeBuildUrl, "map/home@prefabs/house");

    // There is no settling after this call: an empty address removes the house at once, with
    // nothing to load.
    map_.SetHomeBuilding("");
    EXPECT_TRUE(map_.homeBuilding->children().empty());
    EXPECT_EQ(map_.homeBuildUrl, "");
}

TEST_F(MapObjLoadTest, TheFlagTakesItsClothAndShowsThePole) {
    FlagObj& flag = addFlag();
    map_.SetFlag("map/flags@flags/red");
    // The pole is shown during the call, before the texture has arrived. The cloth needs the load,
    // and its material then has the shader of the one set in addFlag.
    EXPECT_TRUE(flag.sr->sceneObject().isActive());
    settleLoads();
    ASSERT_TRUE(flag.srr->baseMaterial());
    ASSERT_TRUE(flag.srr->baseMaterial()->texture());
    EXPECT_EQ(flag.srr->baseMaterial()->texture()->name(), "red");
    EXPECT_EQ(flag.srr->baseMaterial()->shader(), "Cloth");
}

TEST_F(MapObjLoadTest, TheLatestPoleRequestWinsWhicheverAnswersFirst) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    // Each pairing of two existing poles ends with the second. In the last case the second is
    // missing, and the pole stays empty: a newer request makes pole_a's answer stale even though
    // it brings nothing itself.
    const std::vector<Case> cases = {
        {"map/poles@poles/pole_a", "map/poles@poles/pole_b", "pole_b"},
        {"map/poles@poles/pole_b", "map/poles@poles/pole_a", "pole_a"},
        {"map/poles@poles/pole_a", "map/poles2@poles/pole_c", "pole_c"},
        {"map/poles2@poles/pole_c", "map/poles@poles/pole_b", "pole_b"},
        {"map/poles@poles/pole_a", "map/poles@poles/pole_missing", ""},
    };
    FlagObj& flag = addFlag();
    for (const Case& c : cases) {
        // The flag is shared by the cases, so the sprite of the last one is cleared; otherwise it
        // could pass for a result, above all where none is expected.
        flag.sr->sprite = nullptr;
        map_.SetFlagPole(c.first);
        map_.SetFlagPole(c.second);
        // poleUrl changes with the request, unlike homeBuildUrl, which waits for the template. The
        // latest request is thus known before either answer comes.
        EXPECT_EQ(flag.poleUrl, c.second);
        settleLoads();
        const std::string shown = flag.sr->sprite ? flag.sr->sprite->name() : "";
        EXPECT_EQ(shown, c.expected) << c.first << " then " << c.second;
    }
}

TEST_F(MapObjLoadTest, AStaleAnswerArrivingLastIsDropped) {
    // poles2 is loaded beforehand, so its answer overtakes one from poles.
    bool preloaded = false;
    resources_->LoadAsset(
        engine::AssetType::Sprite, "map/poles2", {"pole_c"}, "",
        [&preloaded](engine::Ref<engine::AssetBundle>, const LoadedObjects*, const std::string&) {
            preloaded = true;
        },
        true);
    settleLoads();
    ASSERT_TRUE(preloaded);
    FlagObj& flag = addFlag();
    // Looking at the end state alone would miss a pole shown for a moment. Each change of sprite
    // is recorded after a settle, and repeats in a row count once, so a stale answer applied last
    // would give pole_c, pole_a.
    std::vector<std::string> applied;
    map_.SetFlagPole("map/poles@poles/pole_a");
    map_.SetFlagPole("map/poles2@poles/pole_c");
    for (int i = 0; i < 8; ++i) {
        settle();
        const std::string shown = flag.sr->sprite ? flag.sr->sprite->name() : "";
        if (!shown.empty() && (applied.empty() || applied.back() != shown))
            applied.push_back(shown);
    }
    EXPECT_EQ(applied, std::vector<std::string>{"pole_c"}) << "the sprites the pole showed in turn";
}

}  // namespace
}  // namespace city::test
