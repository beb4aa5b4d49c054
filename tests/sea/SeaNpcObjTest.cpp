// NPC markers on the sea: their looks, the name label on a real world panel
// of a UI package built by the bundle builder, their tap area, and the map
// manager placing, switching and removing them on a sea map it loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeaFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/gui/Label.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextField.h"
#include "engine/gui/WorldPanel.h"
#include "map/MapMgr.h"

namespace city::test {
namespace {

using Events = std::vector<std::string>;

// "NpcLabel" holds the text field "title"; "Bare" holds a label of that name.
constexpr const char* kPackage = R"({"name": "Sea", "items": [
    {"id": "NpcLabel", "type": "component", "size": [160, 40], "children": [
        {"kind": "text", "name": "title", "text": "?", "size": [160, 40]}]},
    {"id": "Bare", "type": "component", "size": [160, 40], "children": [
        {"kind": "label", "name": "title", "title": "?", "size": [160, 40]}]}]})";

// The two looks are referenced by their path from the root. The marker starts closed, because only
// "Open" is inactive, and its 1 by 1 box is what the tap test measures against.
constexpr const char* kMarker = R"({"objects": [{"name": "Marker",
    "components": [{"type": "BoxCollider", "fields": {"size": [1, 1]}},
        {"type": "SeaNpcObj", "fields": {"notOpenState": {"ref": "Marker/Closed"},
            "hasOpenState": {"ref": "Marker/Open"}}}],
    "children": [{"name": "Closed"}, {"name": "Open", "active": false},
        {"name": "Label", "position": [0, 0.8, 0],
         "components": [{"type": "WorldPanel", "fields": {"url": "ui://Sea/NpcLabel"}}]}]}]})";

// The ship's start at (1, 1) is the point where later checks expect the camera target and the
// revealed fog. "Npc" starts empty and receives the markers.
constexpr const char* kSea = R"({"objects": [{"name": "Sea",
    "components": [{"type": "SeaMapObj", "fields": {"mapWidth": 12, "mapHeight": 8,
        "player": {"ref": "Sea/Ship"}, "npc": {"ref": "Sea/Npc"}}}],
    "children": [{"name": "Ship", "position": [1, 1, 0]}, {"name": "Npc"}]}]})";

// Markers are tested in two ways. marker() builds one straight from its JSON text, for checks of
// looks, label and tap box, while showSea() loads a whole sea through MapMgr, for checks of the
// camera, the fog and the handling of markers by id. Both need the UI package, which the
// constructor registers before any marker exists. Results are read from the scene objects and from
// the events that the scripts noted.
class SeaNpcObjTest : public SeaFixture {
protected:
    // The three source files are written before start, whose argument names them and sorts them
    // into the bundles "ui/sea" and "maps". The package can be added only after that, from the
    // bundle on disk.
    SeaNpcObjTest() {
        writeSource("sea_ui.json", kPackage);
        writeSource("marker.json", kMarker);
        writeSource("sea.json", kSea);
        start(R"({"ui/sea": [{"file": "sea_ui.json", "name": "package", "type": "text"}],
            "maps": [{"file": "marker.json", "name": "marker", "type": "template"},
                {"file": "sea.json", "name": "sea", "type": "template"}]})");
        engine::gui::Packages::instance().add(
            engine::AssetBundle::loadFromFile((streamingAssets() / "ui/sea").string()));
    }
    ~SeaNpcObjTest() override {
        // The scene is cleared first so that no world panel outlives the package its view came
        // from. The package registry is a shared instance, so it is emptied to keep this package
        // out of the next test.
        runtime_.scene().clear();
        engine::gui::Packages::instance().clear();
    }

    // A marker of the document above, made straight from it.
    SeaNpcObj& marker() {
        // Every call parses and instantiates anew, so two markers in one test share no state. The
        // marker component sits on the first root.
        auto roots = engine::SceneDocument::parse(kMarker).instantiate();
        return *roots.at(0)->getComponent<SeaNpcObj>();
    }
    static engine::SceneObject& look(SeaNpcObj& npc, const char* name) {
        // The name must be that of an existing child, because the result of find is dereferenced
        // without a check.
        return npc.sceneObject().placement().find(name)->sceneObject();
    }
    static std::string titleOf(SeaNpcObj& npc) {
        engine::gui::Group* view = npc.getComponent();
        if (!view) return "<no panel>";
        engine::gui::Element* title = view->childByName("title");
        if (auto* field = dynamic_cast<engine::gui::TextField*>(title)) return field->text();
        if (auto* label = dynamic_cast<engine::gui::Label*>(title))
            return "label " + label->title();
        return "<none>";
    }
    // The map manager on "/mapMgr" with the sea rig (main camera with the
    // sea camera and the fog), having loaded the sea map.
    MapMgr& showSea() {
        engine::SceneObject& root = makeMapRoot(R"({"type": "MapMgr"})");
        MapMgr& manager = *root.getComponent<MapMgr>();
        CameraForSea& controller = makeRig(nullptr, false);
        // The manager is given the parent of the object that carries CameraForSea, not that object
        // itself.
        manager.seaCamera = engine::Ref<engine::SceneObject>(
            controller.sceneObject().placement().parent()->sceneObject());
        manager.LoadSeaMap("Maps@Maps/Sea", 6);
        // The frames let the load finish, so callers can read seaMap() straight away.
        frames(6);
        return manager;
    }

    engine::gui::Stage stage_{runtime_};
};

TEST_F(SeaNpcObjTest, TheOpenStateShowsOneOfTheTwoLooks) {
    SeaNpcObj& npc = marker();
    // The marker starts closed, so the first step is a real change. The sequence then covers both
    // ways of switching.
    for (bool open : {true, false, true}) {
        SCOPED_TRACE(open);
        npc.setNpcOpen(open);
        EXPECT_EQ(npc.hasOpne(), open);
        EXPECT_EQ(look(npc, "Open").isActive(), open);
        EXPECT_EQ(look(npc, "Closed").isActive(), !open);
    }
}

TEST_F(SeaNpcObjTest, TheNameGoesToTheTitleOfTheLabelsWorldPanel) {
    SeaNpcObj& npc = marker();
    ASSERT_NE(npc.getComponent(), nullptr);
    // The panel sits on the child "Label", so the search has to go below the marker's own object.
    EXPECT_EQ(npc._panel.get(), npc.sceneObject().findComponent<engine::gui::WorldPanel>());
    npc.SetNpcName("Harbour Master");
    EXPECT_EQ(titleOf(npc), "Harbour Master");

    SeaNpcObj& bare = marker();
    // "Bare" also has a child called "title", but it is a Label and not a TextField. Its text
    // stays "?" because SetNpcName writes to text fields only.
    bare.sceneObject().findComponent<engine::gui::WorldPanel>()->setUrl("ui://Sea/Bare");
    bare.SetNpcName("Nobody");
    EXPECT_EQ(titleOf(bare), "label ?") << "a title that is no text field is left alone";

    auto& plain = engine::SceneObject::create("Plain").addComponent<SeaNpcObj>();
    EXPECT_EQ(plain.getComponent(), nullptr);
    // Without a world panel there is no view to write to, and the call must simply return.
    plain.SetNpcName("Nobody");
}

TEST_F(SeaNpcObjTest, TheTapAreaIsTheMarkersOwnBox) {
    SeaNpcObj& npc = marker();
    npc.sceneObject().placement().setPosition({3.0f, -2.0f, 0.0f});
    // The box is 1 by 1 around (3, -2), so x runs from 2.5 to 3.5 and y from -2.5 to -1.5. 3.45 is
    // inside and 3.55 outside, and the origin misses because the box moves with the marker.
    const struct {
        glm::vec2 point;
        bool inside;
    } cases[] = {{{3.0f, -2.0f}, true},
                 {{3.45f, -1.55f}, true},
                 {{3.55f, -2.0f}, false},
                 {{0.0f, 0.0f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(npc.CheckPos(c.point.x, c.point.y), c.inside);
        // The point is recorded on a miss as well as on a hit.
        EXPECT_EQ(npc.checkPoint, c.point);
    }
    auto& boxless = engine::SceneObject::create("Boxless").addComponent<SeaNpcObj>();
    // With no BoxCollider there is no tap area, so even the marker's own position misses.
    EXPECT_FALSE(boxless.CheckPos(0.0f, 0.0f));
}

TEST_F(SeaNpcObjTest, TheMapManagerHandsTheSeaToItsCameraAndTheFogStartsAfresh) {
    MapMgr& manager = showSea();
    ASSERT_NE(manager.seaMap(), nullptr);
    auto* controller = camera_->sceneObject().getComponent<CameraForSea>();
    EXPECT_EQ(controller->seaMapObj.get(), manager.seaMap());
    // The second argument of LoadSeaMap ends up as the camera's movement speed: 6 here, 3 after
    // the second load.
    EXPECT_FLOAT_EQ(controller->movementSpeed, 6.0f);
    EXPECT_EQ(controller->_targetPosition, glm::vec2(1.0f, 1.0f)) << "re-anchored at the ship";
    EXPECT_EQ(events(), (Events{"OnSetMapFinished:-1:1"}));
    FogOfWar* fog = fog_;
    EXPECT_TRUE(fog->IsRevealed(1, 1));
    // (-8, 0) lies nine cells in x from the ship at (1, 1), so it is uncovered by hand. That gives
    // the second load something to hide again.
    fog->RevealAt({-8.0f, 0.0f});
    EXPECT_TRUE(fog->IsRevealed(-8, 0));

    manager.LoadSeaMap("Maps@Maps/Sea", 3);
    frames(6);
    EXPECT_FALSE(fog->IsRevealed(-8, 0)) << "a fresh sea is hidden again";
    EXPECT_TRUE(fog->IsRevealed(1, 1));
    EXPECT_FLOAT_EQ(controller->movementSpeed, 3.0f);
}

TEST_F(SeaNpcObjTest, MarkersArePlacedChangedAndRemovedThroughTheMapManager) {
    MapMgr& manager = showSea();
    // Reading the events also empties them. This drops the one from loading, so the later check
    // sees the tap alone.
    events();
    EXPECT_TRUE(manager.AddNpcObjToMap(2.0f, 3.0f, "Maps@Maps/Marker", "inn", "Old Inn", true));
    EXPECT_TRUE(manager.AddNpcObjToMap(-4.0f, 1.0f, "Maps@Maps/Marker", "fort", "Fort", false));
    frames(6);
    SeaMapObj& sea = *manager.seaMap();
    ASSERT_EQ(sea.npc->children().size(), 2u);
    // Children are looked up by index, in the order in which the markers were added.
    auto npcAt = [&sea](size_t i) { return sea.npc->children().at(i)->getComponent<SeaNpcObj>(); };
    SeaNpcObj* inn = npcAt(0);
    SeaNpcObj* fort = npcAt(1);
    EXPECT_EQ(inn->GetNpcId(), "inn");
    EXPECT_TRUE(inn->hasOpne());
    EXPECT_EQ(titleOf(*inn), "Old Inn");
    EXPECT_EQ(fort->GetNpcId(), "fort");
    EXPECT_FALSE(fort->hasOpne());
    EXPECT_TRUE(look(*fort, "Closed").isActive());

    EXPECT_TRUE(manager.ChangeNpcObjToMap("fort", true));
    EXPECT_TRUE(fort->hasOpne());
    EXPECT_TRUE(look(*fort, "Open").isActive());
    EXPECT_FALSE(look(*fort, "Closed").isActive());
    EXPECT_TRUE(inn->hasOpne()) << "the other marker keeps its state";
    // "Fort" is the marker's display name and differs from its id "fort" only in case, so a loose
    // comparison would wrongly match.
    EXPECT_FALSE(manager.ChangeNpcObjToMap("Fort", false)) << "ids compare exactly";

    // A tap on the placed marker reports it with its new state.
    auto* controller = camera_->sceneObject().getComponent<CameraForSea>();
    // The tap lands on the spot where "fort" was placed. The reported state is true because of the
    // change above, not the false it was added with.
    controller->tapAt({-4.0f, 1.0f});
    EXPECT_EQ(events(), (Events{"OnSeaNpc:fort:true"}));

    EXPECT_FALSE(manager.DelNpcObjToMap("nobody"));
    EXPECT_TRUE(manager.DelNpcObjToMap("fort"));
    // The children are counted only after a frame has run. From here on the pointer fort must not
    // be used, as its object has been removed.
    frames(1);
    ASSERT_EQ(sea.npc->children().size(), 1u);
    EXPECT_EQ(npcAt(0)->GetNpcId(), "inn");
    EXPECT_FALSE(manager.DelNpcObjToMap("fort")) << "already gone";
    EXPECT_FALSE(manager.ChangeNpcObjToMap("fort", false));
}

}  // namespace
}  // namespace city::test
