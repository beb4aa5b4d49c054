/*
 * Covers scene documents from JSON text to live objects: parsing with exact error places, building
 * a tree with typed fields and references, cloning a live tree, and looking types up by name.
 * Linker is the probe component; registerTestTypes() gives its members the names that the JSON
 * uses, and it notes at awake what its target was. Structural mistakes make parse() throw
 * DocumentError, while unknown types, bad field values and unresolved references are logged when
 * the tree is built. The registration has to run before a document naming Linker is instantiated,
 * which DocumentTest::SetUp takes care of.
 */
#include <gtest/gtest.h>

#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/scene/TypeRegistry.h"

using namespace engine;

namespace {

// Records, at awake, what its references point to: awake must see a
// finished tree.
class Linker : public SwitchableComponent {
public:
    // One member for each kind of value a document can set: numbers, text, vectors, a rotation,
    // single references and lists.
    float speed = 0.0f;
    int count = 0;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::vec4 tint{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<SceneObject> target;
    Ref<Placement> anchor;
    // Held as a plain Object but registered as "Texture", and that registered name is what the
    // asset resolver is asked for.
    Ref<Object> texture;
    std::vector<Ref<SceneObject>> group;
    std::vector<int> numbers;

    std::string targetAtAwake;
    std::vector<std::string>* order = nullptr;
    // Static because documents create the components themselves and a test cannot hand each one a
    // list. Null turns recording off.
    static std::vector<std::string>* awakeOrder;

    void awake() override {
        targetAtAwake = target ? target->name() : "<none>";
        if (awakeOrder) awakeOrder->push_back(sceneObject().name());
    }
};
std::vector<std::string>* Linker::awakeOrder = nullptr;

class Texture : public Object {
public:
    using Object::Object;
};

// Runs before each DocumentTest, so adding the same type again must be harmless. tint is a
// property with an explicit Color type, which lets the document write it as a hex string. Bump
// adds 1 when called without a value and otherwise adds the value.
void registerTestTypes() {
    TypeRegistry::instance()
        .add<Linker>("Linker", "SwitchableComponent")
        .field("speed", &Linker::speed)
        .field("count", &Linker::count)
        .field("label", &Linker::label)
        .field("offset", &Linker::offset)
        .property(
            "tint", ValueType::Color, [](const Linker& l) { return l.tint; },
            [](Linker& l, const Value& v) { l.tint = v.get<glm::vec4>(); })
        .field("turn", &Linker::turn)
        .field("target", &Linker::target, "SceneObject")
        .field("anchor", &Linker::anchor, "Placement")
        .field("texture", &Linker::texture, "Texture")
        .field("group", &Linker::group, "SceneObject")
        .field("numbers", &Linker::numbers)
        .method("Bump", [](Linker& l, const Value& v) { l.count += v.isNone() ? 1 : v.toInt(); });
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        Linker::awakeOrder = &awakeOrder;
    }
    // The list belongs to the fixture and dies with it, so the static pointer must not outlive the
    // test.
    void TearDown() override { Linker::awakeOrder = nullptr; }

    Runtime runtime;
    std::vector<std::string> awakeOrder;
};

// References are paths from the top object. Car points down to Wheel and Body points back up to
// Car, so no building order could resolve them one object at a time; the whole tree has to exist
// first. Wheel is inactive to show that such objects are built and can be referenced, but do not
// awake.
constexpr const char* kCar = R"({"objects": [{
  "name": "Car", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
  "components": [{"type": "Linker", "fields": {
      "speed": 2.5, "count": 4, "label": "red", "offset": {"x": 1, "y": 0, "z": -1},
      "tint": "#FF000080", "turn": [0, 0, 90], "target": {"ref": "Car/Body/Wheel"},
      "anchor": {"ref": "Car/Body"}, "texture": {"asset": "cars@paint"},
      "group": [{"ref": "Car/Body"}, {"ref": "Car/Body/Wheel"}], "numbers": [1, 2, 3]}}],
  "children": [{"name": "Body", "scale": [2, 2, 2],
      "components": [{"type": "Linker", "fields": {"target": {"ref": "Car"}}}],
      "children": [{"name": "Wheel", "active": false,
          "components": [{"type": "Linker"}]}]}]
}]})";

TEST_F(DocumentTest, InstantiateBuildsTheTreeWithFieldsAndReferences) {
    std::vector<std::pair<std::string, std::string>> asked;
    Texture paint("paint");
    // Records each request and answers with the same object, so the test sees both what was asked
    // and where the answer went.
    runtime.setAssetResolver([&](std::string_view address, std::string_view type) {
        asked.emplace_back(address, type);
        return Ref<Object>(paint);
    });
    ObjectTemplate carTemplate(SceneDocument::parse(kCar));
    SceneObject* car = carTemplate.instantiate();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->layer(), 3);
    // The angle has been through a quaternion, hence the tolerance.
    EXPECT_NEAR(car->placement().localAngles().y, 90.0f, 1e-3f);
    Placement* body = car->placement().find("Body");
    Placement* wheel = car->placement().find("Body/Wheel");
    ASSERT_TRUE(body && wheel);
    EXPECT_FALSE(wheel->sceneObject().isActive());

    Linker* linker = car->getComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    EXPECT_FLOAT_EQ(linker->speed, 2.5f);
    EXPECT_EQ(linker->count, 4);
    EXPECT_EQ(linker->label, "red");
    EXPECT_EQ(linker->offset, glm::vec3(1, 0, -1));
    // The last two hex digits are alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(linker->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(linker->tint.r, 1.0f);
    // Three numbers for a rotation are read as Euler angles in degrees.
    EXPECT_NEAR(eulerDegreesFromQuat(linker->turn).z, 90.0f, 1e-3f);
    EXPECT_EQ(linker->target.get(), &wheel->sceneObject()) << "points into the new tree";
    EXPECT_EQ(linker->anchor.get(), body) << "typed reference picks the component";
    EXPECT_EQ(linker->texture.get(), &paint);
    // Exactly one request, carrying the address from the document and the type name from the
    // registration.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"cars@paint", "Texture"}}));
    ASSERT_EQ(linker->group.size(), 2u);
    EXPECT_EQ(linker->group[1].get(), &wheel->sceneObject());
    EXPECT_EQ(linker->numbers, (std::vector<int>{1, 2, 3}));
    // A reference from child to parent resolves as well.
    EXPECT_EQ(body->sceneObject().getComponent<Linker>()->target.get(), car);
}

TEST_F(DocumentTest, AwakeRunsInTreeOrderAfterReferencesAreSet) {
    SceneDocument document = SceneDocument::parse(kCar);
    SceneObject* car = document.instantiate().front();
    EXPECT_EQ(awakeOrder, (std::vector<std::string>{"Car", "Body"})) << "the inactive wheel waits";
    // Car awakes first, yet its target two levels down is already set, so references are resolved
    // before the first awake.
    EXPECT_EQ(car->getComponent<Linker>()->targetAtAwake, "Wheel");
    // The awake that Wheel missed runs when it is activated.
    car->placement().find("Body/Wheel")->sceneObject().setActive(true);
    EXPECT_EQ(awakeOrder.back(), "Wheel");
}

TEST_F(DocumentTest, TwoInstancesAreIndependent) {
    ObjectTemplate carTemplate(SceneDocument::parse(kCar));
    SceneObject* first = carTemplate.instantiate();
    // The given position replaces the document's [1, 2, 3] and is not added to it.
    SceneObject* second = carTemplate.instantiate(glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->getComponent<Linker>()->target, second->getComponent<Linker>()->target);
    // Climbing from the target to its root must end at the second car, which rules out a reference
    // shared with the first.
    EXPECT_EQ(second->getComponent<Linker>()->target->placement().root().sceneObject().id(),
              second->id());
    EXPECT_EQ(second->placement().position(), glm::vec3(10, 0, 0));
}

TEST_F(DocumentTest, InstantiateUnderAParent) {
    SceneObject& holder = SceneObject::create("holder");
    holder.placement().setLocalPosition({5, 0, 0});
    SceneObject* car = SceneDocument::parse(kCar).instantiate(&holder.placement()).front();
    EXPECT_EQ(car->parent(), &holder);
    // The document's position is relative to the parent: (5, 0, 0) + (1, 2, 3) = (6, 2, 3).
    EXPECT_EQ(car->placement().position(), glm::vec3(6, 2, 3));
    // The path lookup finds Wheel although it is inactive.
    EXPECT_EQ(runtime.scene().findByPath("/holder/Car/Body/Wheel"),
              &car->placement().find("Body/Wheel")->sceneObject());
}

TEST_F(DocumentTest, ProblemsInsideTheTreeAreLoggedNotFatal) {
    // Has to exist before instantiate(), which is where these problems are logged.
    log::ScopedCapture capture;
    auto document = SceneDocument::parse(R"({"objects": [{"name": "A", "components": [
        {"type": "NoSuchType"},
        {"type": "Linker", "fields": {"nope": 1, "speed": "fast", "target": {"ref": "A/Missing"},
                                      "count": 7, "texture": {"asset": "x@y"}}}]}]})");
    SceneObject* a = document.instantiate().front();
    Linker* linker = a->getComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    // count is good and sits among bad fields, so one bad field must not stop the rest from being
    // applied.
    EXPECT_EQ(linker->count, 7);
    EXPECT_FALSE(linker->target);
    EXPECT_TRUE(capture->contains("Unknown component type 'NoSuchType' on 'A'"));
    EXPECT_TRUE(capture->contains("Unknown field 'nope' of Linker on 'A'"));
    EXPECT_TRUE(capture->contains("Field 'speed' of Linker on 'A': speed: expected a number"));
    EXPECT_TRUE(capture->contains("target: no object 'A/Missing' in the document"));
    // This test sets no resolver, so the asset field is reported and left empty.
    EXPECT_TRUE(capture->contains("No asset resolver: 'x@y' left empty"));
}

struct BadDocument {
    const char* name;
    const char* text;
    const char* message;
};

// The messages are compared in full, including the path to the faulty value. The first one
// contains the JSON parser's own wording, so a change of parser version can alter it. The layer
// 99999999999 does not fit a 32-bit integer, and 1e300 fits a double but not a float.
const BadDocument kBadDocuments[] = {
    {"NotJson", "{objects: ",
     "document: not valid JSON (parse error at line 1, column 2: syntax error while parsing "
     "object key - invalid literal; last read: '{o'; expected string literal)"},
    {"NoObjects", R"({"roots": []})", "document: expected {\"objects\": [...]}"},
    {"ObjectsNotArray", R"({"objects": {}})", "objects: expected an array"},
    {"ShortPosition", R"({"objects": [{"position": [1, 2]}]})",
     "objects[0].position: expected 3 numbers"},
    {"BadActive", R"({"objects": [{"active": "yes"}]})",
     "objects[0].active: expected true or false"},
    {"ComponentWithoutType", R"({"objects": [{"components": [{}]}]})",
     "objects[0].components[0]: a component needs a \"type\" name"},
    {"DeepChild", R"({"objects": [{"children": [{}, {"scale": "big"}]}]})",
     "objects[0].children[1].scale: expected 3 numbers"},
    {"NameNotAString", R"({"objects": [{"name": 5}]})", "objects[0].name: expected a string"},
    {"TagNotAString", R"({"objects": [{"tag": [1]}]})", "objects[0].tag: expected a string"},
    {"LayerOutOfRange", R"({"objects": [{"layer": 99999999999}]})",
     "objects[0].layer: number out of range"},
    {"PositionOutOfFloatRange", R"({"objects": [{"position": [1e300, 0, 0]}]})",
     "objects[0].position: number out of range"},
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const BadDocument& c, std::ostream* out) {
    *out << c.name;
}

// No Runtime is created, since parsing alone does not need one.
class BadDocuments : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocuments, AreRejectedWithTheirPlace) {
    try {
        SceneDocument::parse(GetParam().text);
        FAIL() << "accepted";
    } catch (const DocumentError& e) {
        // Only DocumentError is caught, so a different exception escaping from parse() also fails
        // the test.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, BadDocuments, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// A scene whose objects nest `levels` deep through "children".
std::string nestedScene(int levels) {
    // With levels = 2 the text is {"objects": [{"children": [{"children": [{}]}]}]}, a chain of
    // three objects: there is always one more object than levels.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i)
        text += R"({"children": [)";
    text += "{}";
    for (int i = 0; i < levels; ++i)
        text += "]}";
    return text + "]}";
}

// Here message is only a part of the expected text, because the full one can include a byte
// position.
struct DeepDocument {
    const char* name;
    int levels;
    const char* message;
};

void PrintTo(const DeepDocument& c, std::ostream* out) {
    *out << c.name;
}

class DeepDocuments : public ::testing::TestWithParam<DeepDocument> {};

// Parsing and building recurse once per level, so depth has a bound and a
// deeper document is refused with its reason instead of exhausting the stack.
TEST_P(DeepDocuments, AreRefusedWithTheReason) {
    try {
        SceneDocument::parse(nestedScene(GetParam().levels));
        FAIL() << "accepted";
    } catch (const DocumentError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Every level adds an object and an array, and the outer text adds three more, so JSON nesting is
// 2 * levels + 3. At 200 levels that is 403, under the parser's 512, so the object limit is what
// refuses it; at 20000 the parser's own limit comes first.
const DeepDocument kDeepDocuments[] = {
    {"TreeDeeperThanObjectsMayNest", 200, "objects nested deeper than 128 levels"},
    {"JsonDeeperThanAnyInputMayNest", 20000,
     "document: not valid JSON (nested deeper than 512 levels at byte "},
};

INSTANTIATE_TEST_SUITE_P(Documents, DeepDocuments, ::testing::ValuesIn(kDeepDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneDocumentTest, TreesUpToTheDepthLimitLoad) {
    // 127 levels plus the innermost object make a chain of 128, exactly the limit.
    const SceneDocument document = SceneDocument::parse(nestedScene(127));
    const ObjectDesc* object = &document.objects().front();
    int depth = 0;
    // Counts the steps down from the first object, one fewer than the objects in the chain.
    while (!object->children.empty()) {
        object = &object->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, 127);
}

TEST_F(DocumentTest, RoundTripsThroughJson) {
    SceneDocument original = SceneDocument::parse(kCar);
    SceneDocument again = SceneDocument::fromJson(original.toJson());
    // Both sides come from toJson(), so text that is spelled differently but means the same does
    // not matter. Something dropped by toJson() both times would go unseen here, hence the direct
    // checks on Wheel.
    EXPECT_EQ(again.toJson(), original.toJson());
    EXPECT_EQ(again.objects()[0].children[0].children[0].name, "Wheel");
    EXPECT_FALSE(again.objects()[0].children[0].children[0].active);
}

TEST_F(DocumentTest, CloningALiveTreeRemapsInternalReferences) {
    SceneObject* car = SceneDocument::parse(kCar).instantiate().front();
    SceneObject& outsider = SceneObject::create("outsider");
    // Points outside the tree, so cloning has no counterpart to map it to.
    car->getComponent<Linker>()->texture = Ref<Object>(outsider);
    car->getComponent<Linker>()->setEnabled(false);
    // Forgets the awakes of the original, leaving only those of the clone to compare.
    awakeOrder.clear();

    SceneObject& clone = instantiate(*car);
    EXPECT_EQ(clone.name(), "Car(Clone)");
    Linker* copy = clone.getComponent<Linker>();
    ASSERT_NE(copy, nullptr);
    // The copy must point to its own Wheel, not to the one in the original.
    EXPECT_EQ(copy->target.get(), &clone.placement().find("Body/Wheel")->sceneObject());
    EXPECT_EQ(copy->anchor.get(), clone.placement().find("Body"));
    EXPECT_EQ(copy->texture.get(), &outsider) << "references outside the tree stay";
    EXPECT_EQ(copy->label, "red");
    EXPECT_FALSE(copy->enabled());
    EXPECT_EQ(copy->group[0].get(), &clone.placement().find("Body")->sceneObject());
    EXPECT_EQ(clone.placement().find("Body")->localScale(), glm::vec3(2.0f));
    // The disabled Linker on the root still awakes, since awake depends on the object being
    // active, while the inactive Wheel waits. The "(Clone)" name is already in place by then.
    EXPECT_EQ(awakeOrder, (std::vector<std::string>{"Car(Clone)", "Body"}));
    EXPECT_EQ(copy->targetAtAwake, "Wheel");
}

TEST_F(DocumentTest, MessagesByNameReachRegisteredMethods) {
    SceneObject* car = SceneDocument::parse(kCar).instantiate().front();
    Linker* linker = car->getComponent<Linker>();
    EXPECT_TRUE(car->sendMessage("Bump"));
    EXPECT_TRUE(car->sendMessage("Bump", Value(10)));
    EXPECT_FALSE(car->sendMessage("Missing"));
    // 4 from the document, 1 from the call without a value, 10 from the call with one; the unknown
    // message adds nothing.
    EXPECT_EQ(linker->count, 4 + 1 + 10);
}

TEST_F(DocumentTest, RegistryKnowsBasesFieldsAndTypeNames) {
    const TypeInfo* info = TypeRegistry::instance().find("Linker");
    ASSERT_NE(info, nullptr);
    // isA follows the whole chain of bases, not just the direct one.
    EXPECT_TRUE(info->isA("SwitchableComponent"));
    EXPECT_TRUE(info->isA("Component"));
    EXPECT_FALSE(info->isA("Placement"));
    ASSERT_NE(info->findField("enabled"), nullptr) << "inherited from SwitchableComponent";
    // A list keeps two types: List for the field and the type of its elements beside it.
    EXPECT_EQ(info->findField("group")->type, ValueType::List);
    EXPECT_EQ(info->findField("group")->elementType, ValueType::ObjectRef);
    SceneObject& object = SceneObject::create("o");
    Component* added = object.addComponent("Linker");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->typeName(), "Linker");
    // Asking for a base type name finds a component of a derived type.
    EXPECT_EQ(object.getComponent("SwitchableComponent"), added);
    EXPECT_EQ(object.getComponent("Placement"), &object.placement());
    EXPECT_EQ(object.addComponent("Placement"), nullptr) << "transforms come with objects only";
}

}  // namespace
