/*
 * Exercises the scene as a whole: finding objects by path, name and tag, replacing the scene's
 * content, moving objects about, and finding components by type. Tests start from the same small
 * hierarchy, which has an inactive branch and two objects of the same name. Where the order of
 * hooks matters, recorders write to a journal kept by the fixture, and a test clears it after its
 * setup so that only the hooks under test remain.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

class SceneTest : public ::testing::Test {
protected:
    // mapMgr/{field/{ground}, hidden(inactive)/{deep}}, GameManager, Main Camera
    void SetUp() override {
        SceneObject& mapMgr = SceneObject::create("mapMgr");
        SceneObject& field = SceneObject::create("field", &mapMgr.placement());
        SceneObject::create("ground", &field.placement()).setTag("Ground");
        SceneObject& hidden = SceneObject::create("hidden", &mapMgr.placement());
        SceneObject::create("deep", &hidden.placement()).setTag("Ground");
        // Only this object's own flag is cleared. "deep" stays active in itself but counts as
        // inactive through its parent.
        hidden.setActive(false);
        SceneObject::create("GameManager");
        SceneObject::create("Main Camera").setTag("MainCamera");
        SceneObject::create("field");  // a second "field", at the root, after the first
    }
    Scene& scene() { return runtime.scene(); }
    // A failed lookup becomes text too, so it can be compared with the table without dereferencing
    // null.
    static std::string pathOf(SceneObject* object) { return object ? object->path() : "<null>"; }

    Recorder::Journal journal;  // outlives the runtime, whose teardown still records
    Runtime runtime;
};

struct Lookup {
    const char* query;
    const char* byPath;  // Scene::findByPath (sees inactive objects)
    const char* find;    // SceneObject::find (active objects only)
};

// A path starts at the roots with or without the leading slash, so "field" as a path is the root
// object, while find meets mapMgr's child first. "deep" fails both ways: it is no root, and find
// skips it as inactive. "/" alone names no object.
const Lookup kLookups[] = {
    {"/mapMgr", "/mapMgr", "/mapMgr"},
    {"mapMgr/field/ground", "/mapMgr/field/ground", "/mapMgr/field/ground"},
    {"/mapMgr/hidden/deep", "/mapMgr/hidden/deep", "<null>"},
    {"/mapMgr/nothing", "<null>", "<null>"},
    {"/", "<null>", "<null>"},
    {"field", "/field", "/mapMgr/field"},  // find by plain name walks in hierarchy order
    {"deep", "<null>", "<null>"},
    {"Main Camera", "/Main Camera", "/Main Camera"},
};

void PrintTo(const Lookup& c, std::ostream* out) {
    *out << '"' << c.query << '"';
}

class SceneLookups : public SceneTest, public ::testing::WithParamInterface<Lookup> {};

TEST_P(SceneLookups, FindByPathAndName) {
    EXPECT_EQ(pathOf(scene().findByPath(GetParam().query)), GetParam().byPath);
    EXPECT_EQ(pathOf(SceneObject::find(GetParam().query)), GetParam().find);
}

INSTANTIATE_TEST_SUITE_P(Paths, SceneLookups, ::testing::ValuesIn(kLookups));

TEST_F(SceneTest, FindByTagSkipsInactiveObjects) {
    EXPECT_EQ(pathOf(SceneObject::findByTag("MainCamera")), "/Main Camera");
    auto grounds = SceneObject::findAllByTag("Ground");
    ASSERT_EQ(grounds.size(), 1u);
    EXPECT_EQ(grounds[0]->path(), "/mapMgr/field/ground");
    // Showing the parent is enough to make "deep" count, which brings the tagged objects to two.
    scene().findByPath("/mapMgr/hidden")->setActive(true);
    EXPECT_EQ(SceneObject::findAllByTag("Ground").size(), 2u);
    EXPECT_EQ(SceneObject::findByTag("Nobody"), nullptr);
}

TEST_F(SceneTest, LoadingASceneKeepsOnlySurvivors) {
    SceneObject* manager = scene().findByPath("/GameManager");
    manager->addComponent<Recorder>(&journal);
    SceneObject& child =
        SceneObject::create("child", &scene().findByPath("/mapMgr/field")->placement());
    scene().dontDestroyOnLoad(*manager);
    scene().dontDestroyOnLoad(child);  // marks its root, mapMgr
    SceneObject& camera = *scene().findByPath("/Main Camera");
    camera.addComponent<Recorder>(&journal);
    Ref<SceneObject> cameraHandle(camera);
    // Drops the entries made when the recorders were added, leaving only what the load causes.
    journal.clear();

    scene().load(SceneDocument::parse(R"({"objects": [{"name": "fresh"}]})"), "second");
    EXPECT_EQ(scene().name(), "second");
    EXPECT_FALSE(cameraHandle);
    // GameManager has a recorder as well, so its absence here shows that a survivor is neither
    // disabled nor destroyed by the load.
    EXPECT_EQ(journal, (Recorder::Journal{"Main Camera.onDisable", "Main Camera.onDestroy"}));
    std::vector<std::string> roots;
    for (SceneObject* root : scene().rootObjects())
        roots.push_back(root->name());
    // Survivors keep their order and the loaded objects follow them. Main Camera and the second
    // "field" were not marked and are gone.
    EXPECT_EQ(roots, (std::vector<std::string>{"mapMgr", "GameManager", "fresh"}));
    runtime.step();
    // Main Camera's recorder was destroyed with it, so GameManager's is the only one left to
    // write.
    EXPECT_EQ(journal.back(), "GameManager.lateUpdate") << "survivors keep running";
}

TEST_F(SceneTest, LoadAskedForByADoomedObjectWaitsForTheFrameEnd) {
    SceneObject& camera = *scene().findByPath("/Main Camera");
    Recorder& recorder = camera.addComponent<Recorder>(&journal);
    // This runs inside the camera's own update. Loading at once would destroy the recorder, and
    // with it the function being executed.
    recorder.onUpdate = [this] {
        scene().loadAtEndOfFrame(SceneDocument::parse(R"({"objects": [{"name": "next"}]})"),
                                 "next");
    };
    journal.clear();
    runtime.step();
    // The camera still gets its lateUpdate in this frame; only then is it disabled and destroyed.
    EXPECT_EQ(journal, (Recorder::Journal{"Main Camera.start", "Main Camera.update",
                                          "Main Camera.lateUpdate", "Main Camera.onDisable",
                                          "Main Camera.onDestroy"}));
    ASSERT_EQ(scene().rootObjects().size(), 1u);
    EXPECT_EQ(scene().rootObjects()[0]->name(), "next");
}

TEST_F(SceneTest, ReparentingKeepsOrderAndRejectsCycles) {
    SceneObject* mapMgr = scene().findByPath("/mapMgr");
    SceneObject* field = scene().findByPath("/mapMgr/field");
    // field is a child of mapMgr, so this would close a loop. The call is refused and mapMgr stays
    // a root.
    mapMgr->setParent(field);
    EXPECT_EQ(mapMgr->parent(), nullptr) << "an object cannot go under its own descendant";
    SceneObject* camera = scene().findByPath("/Main Camera");
    camera->setParent(mapMgr);
    EXPECT_EQ(pathOf(camera), "/mapMgr/Main Camera");
    // mapMgr already holds field and hidden at 0 and 1, so the newcomer is appended at 2.
    EXPECT_EQ(camera->siblingIndex(), 2);
    camera->setSiblingIndex(0);
    EXPECT_EQ(&mapMgr->placement().child(0).sceneObject(), camera);
    camera->detachFromParent();
    // Detaching does not restore the old place among the roots; the object goes to the end.
    EXPECT_EQ(scene().rootObjects().back(), camera);
}

TEST_F(SceneTest, MovingUnderAnInactiveParentDisables) {
    SceneObject* camera = scene().findByPath("/Main Camera");
    camera->addComponent<Recorder>(&journal);
    journal.clear();
    camera->setParent(scene().findByPath("/mapMgr/hidden"));
    EXPECT_FALSE(camera->isActiveInScene());
    // The object's own flag is untouched by the move, which is why it is enabled again as soon as
    // it leaves the inactive parent.
    EXPECT_TRUE(camera->isActive());
    camera->setParent(nullptr);
    EXPECT_EQ(journal, (Recorder::Journal{"Main Camera.onDisable", "Main Camera.onEnable"}));
}

// A plain component beside two switchable ones: searches by a base find the
// Placement (always the first) only where it is one of that base.
TEST_F(SceneTest, ComponentsByTypeIncludeThePlacementOnlyWhereItIsOne) {
    // Derives from Component directly, so a search for SwitchableComponent must pass it over.
    struct Plain : Component {};
    SceneObject& object = SceneObject::create("object");
    Recorder& first = object.addComponent<Recorder>(&journal);
    Plain& plain = object.addComponent<Plain>();
    Recorder& second = object.addComponent<Recorder>(&journal);
    Component* placement = &object.placement();
    // getComponent returns the first match, so a base that the Placement shares yields the
    // Placement, and SwitchableComponent yields the first recorder.
    EXPECT_EQ(object.getComponent<Object>(), placement);
    EXPECT_EQ(object.getComponent<Component>(), placement);
    EXPECT_EQ(object.getComponent<Placement>(), placement);
    EXPECT_EQ(object.getComponent<SwitchableComponent>(), &first);
    EXPECT_EQ(object.getComponent<Plain>(), &plain);
    EXPECT_EQ(object.getComponents<Component>(),
              (std::vector<Component*>{placement, &first, &plain, &second}));
    EXPECT_EQ(object.getComponents<SwitchableComponent>(),
              (std::vector<SwitchableComponent*>{&first, &second}));
    EXPECT_EQ(object.getComponents<Recorder>(), (std::vector<Recorder*>{&first, &second}));
    EXPECT_EQ(object.getComponents<Placement>(), (std::vector<Placement*>{&object.placement()}));
}

TEST_F(SceneTest, ComponentsInChildrenFollowHierarchyOrder) {
    SceneObject* mapMgr = scene().findByPath("/mapMgr");
    Recorder& ground = scene().findByPath("/mapMgr/field/ground")->addComponent<Recorder>(&journal);
    Recorder& deep = scene().findByPath("/mapMgr/hidden/deep")->addComponent<Recorder>(&journal);
    // Added last but expected first: the result follows the hierarchy and not the order of adding.
    Recorder& top = mapMgr->addComponent<Recorder>(&journal);
    EXPECT_EQ(mapMgr->getComponentsInChildren<Recorder>(), (std::vector<Recorder*>{&top, &ground}));
    EXPECT_EQ(mapMgr->getComponentsInChildren<Recorder>(true),
              (std::vector<Recorder*>{&top, &ground, &deep}));
    // The search starts at an object that is itself inactive, so by default it finds nothing;
    // passing true reaches the recorder on its child.
    EXPECT_EQ(scene().findByPath("/mapMgr/hidden")->findComponent<Recorder>(), nullptr);
    EXPECT_EQ(scene().findByPath("/mapMgr/hidden")->findComponent<Recorder>(true), &deep);
}

}  // namespace
