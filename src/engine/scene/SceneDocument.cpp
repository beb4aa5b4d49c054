/*
 * Turns JSON text into a tree of object descriptions, writes such a tree back as JSON, and builds
 * live scene objects from it. Reading goes from text through a JSON value to nested descriptions,
 * and a wrong shape on that path throws DocumentError naming the place of the bad value. Component
 * types and field values are checked only when objects are built; a problem there is logged and
 * the remaining work carries on. Building keeps a fixed order: create the trees with their tops
 * inactive, set the fields once references can be looked up by path, then activate the tops.
 */
#include "engine/scene/SceneDocument.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/io/InputFile.h"
#include "engine/io/JsonText.h"

#include "engine/io/HexDigit.h"
#include "engine/scene/Component.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

using nlohmann::json;

// Objects may nest this deep; the parse and every walk of the tree recurse
// once per level.
constexpr int kMaxTreeDepth = 128;

// Where a value lies, as a chain of labels up to the document's top. The
// text is put together only for a message, so a deep tree keeps one short
// label per level instead of a copy of its whole path.
class Where {
public:
    explicit Where(std::string top) : label_(std::move(top)) {}
    // Keeps a pointer to the parent, so a Where must not outlive it; callers pass children as
    // temporaries down the call that uses them. Each step adds one to the depth, which parseObject
    // reads as the nesting level.
    Where(const Where& parent, std::string label)
        : parent_(&parent), label_(std::move(label)), depth_(parent.depth_ + 1) {}

    // Joins the labels from the top down, for example "objects" + "[0]" + ".children[2]" +
    // ".layer" gives "objects[0].children[2].layer".
    std::string text() const { return parent_ ? parent_->text() + label_ : label_; }
    int depth() const { return depth_; }

private:
    const Where* parent_ = nullptr;
    std::string label_;
    int depth_ = 0;
};

std::string indexed(const char* field, size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

// Does not return, so callers may go on to use a value as checked right after the test.
[[noreturn]] void fail(const Where& where, const std::string& what) {
    throw DocumentError(where.text() + ": " + what);
}

[[noreturn]] void fail(const Where& where, const char* field, const std::string& what) {
    fail(Where(where, field), what);
}

// Reads as double and checks the range before narrowing, so 1e39 is refused instead of overflowing
// a float. The comparison is negated so that NaN fails it too.
float number(const json& value, const Where& where) {
    if (!value.is_number()) fail(where, "expected a number");
    const double n = value.get<double>();
    if (!(std::fabs(n) <= std::numeric_limits<float>::max())) fail(where, "number out of range");
    return static_cast<float>(n);
}

// A whole number that fits T; floats with a fraction are refused too.
template <class T>
T integer(const json& value, const Where& where) {
    if (!value.is_number()) fail(where, "expected a number");
    // Unsigned values are tested first and compared as uint64_t, because one above the int64_t
    // maximum would not survive the signed path below.
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            fail(where, "number out of range");
        return static_cast<T>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) {
        const int64_t n = value.get<int64_t>();
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
            fail(where, "number out of range");
        return static_cast<T>(n);
    }
    // A number written with a fraction or exponent arrives here: 3.0 gives 3, while 3.5 differs
    // from its truncation and is refused.
    const double n = value.get<double>();
    // The bounds as doubles: T's max may round up, hence the strict test.
    if (!(n >= static_cast<double>(std::numeric_limits<T>::min()) &&
          n < -static_cast<double>(std::numeric_limits<T>::min()) && n == std::trunc(n)))
        fail(where, "expected a whole number in range");
    return static_cast<T>(n);
}

// Returns a reference into the JSON value, without a copy, so it is good only as long as that
// value lives.
const std::string& text(const json& value, const Where& where) {
    if (!value.is_string()) fail(where, "expected a string");
    return value.get_ref<const std::string&>();
}

// [x, y, z] or {"x":.., "y":.., "z":..}; `size` components.
glm::vec4 vector(const json& value, int size, const Where& where) {
    glm::vec4 out(0.0f);
    static const char* kAxes[] = {"x", "y", "z", "w"};
    // The array form must have exactly the asked number of entries, while the object form may
    // leave axes out.
    if (value.is_array()) {
        if (static_cast<int>(value.size()) != size)
            fail(where, "expected " + std::to_string(size) + " numbers");
        for (int i = 0; i < size; ++i)
            out[i] = number(value[i], where);
    } else if (value.is_object()) {
        // A missing axis becomes 0: {"y": 2} with size 3 gives (0, 2, 0). This holds for "scale"
        // as well, whose default of 1 applies only when the whole field is absent. Other keys are
        // ignored.
        for (int i = 0; i < size; ++i)
            out[i] = value.contains(kAxes[i]) ? number(value[kAxes[i]], where) : 0.0f;
    } else {
        fail(where, "expected " + std::to_string(size) + " numbers");
    }
    return out;
}

glm::vec3 vec3(const json& value, const Where& where) {
    return glm::vec3(vector(value, 3, where));
}

// Checks only the shape. The type name is not looked up here, so an unknown type passes and is
// reported later by Builder::build. Without "fields" the description keeps its empty object.
ComponentDesc parseComponent(const json& value, const Where& where) {
    if (!value.is_object()) fail(where, "a component must be an object");
    ComponentDesc desc;
    if (!value.contains("type") || !value["type"].is_string())
        fail(where, "a component needs a \"type\" name");
    desc.type = value["type"].get<std::string>();
    if (value.contains("fields")) {
        if (!value["fields"].is_object()) fail(where, ".fields", "expected an object");
        desc.fields = value["fields"];
    }
    return desc;
}

// Starts from the defaults of ObjectDesc and overwrites only what the JSON names, then recurses
// into the children. The first bad value throws, so a partly read object never reaches the caller.
ObjectDesc parseObject(const json& value, const Where& where) {
    if (!value.is_object()) fail(where, "an object must be a JSON object");
    // An object in the top list has depth 1 and a child adds one, so level 128 is accepted and
    // level 129 refused. The test comes before the children are read, which bounds the recursion.
    if (where.depth() > kMaxTreeDepth)
        fail(where, "objects nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    ObjectDesc desc;
    desc.name = "SceneObject";
    if (value.contains("name")) desc.name = text(value["name"], Where(where, ".name"));
    if (value.contains("tag")) desc.tag = text(value["tag"], Where(where, ".tag"));
    if (value.contains("layer")) {
        // Stricter than integer() alone, which would take 3.0; a layer must be written without a
        // fraction. The call below still checks that it fits an int.
        if (!value["layer"].is_number_integer()) fail(where, ".layer", "expected an integer");
        desc.layer = integer<int>(value["layer"], Where(where, ".layer"));
    }
    if (value.contains("active")) {
        if (!value["active"].is_boolean()) fail(where, ".active", "expected true or false");
        desc.active = value["active"].get<bool>();
    }
    if (value.contains("position"))
        desc.position = vec3(value["position"], Where(where, ".position"));
    if (value.contains("rotation"))
        desc.rotation = vec3(value["rotation"], Where(where, ".rotation"));
    if (value.contains("scale")) desc.scale = vec3(value["scale"], Where(where, ".scale"));
    if (value.contains("components")) {
        const json& list = value["components"];
        if (!list.is_array()) fail(where, ".components", "expected an array");
        for (size_t i = 0; i < list.size(); ++i)
            desc.components.push_back(
                parseComponent(list[i], Where(where, indexed(".components", i))));
    }
    if (value.contains("children")) {
        const json& list = value["children"];
        if (!list.is_array()) fail(where, ".children", "expected an array");
        for (size_t i = 0; i < list.size(); ++i)
            desc.children.push_back(parseObject(list[i], Where(where, indexed(".children", i))));
    }
    return desc;
}

json vec3Json(const glm::vec3& v) {
    return json::array({v.x, v.y, v.z});
}

// Writes the fields out even where they hold their defaults, under the keys that parseObject
// reads, so the result can be fed back to fromJson.
json objectJson(const ObjectDesc& desc) {
    json out = {{"name", desc.name},
                {"tag", desc.tag},
                {"layer", desc.layer},
                {"active", desc.active},
                {"position", vec3Json(desc.position)},
                {"rotation", vec3Json(desc.rotation)},
                {"scale", vec3Json(desc.scale)}};
    json components = json::array();
    for (auto& c : desc.components)
        components.push_back({{"type", c.type}, {"fields", c.fields}});
    out["components"] = std::move(components);
    json children = json::array();
    for (auto& c : desc.children)
        children.push_back(objectJson(c));
    out["children"] = std::move(children);
    return out;
}

using engine::io::hexDigit;

// "#RRGGBB" or "#RRGGBBAA".
glm::vec4 hexColor(const std::string& text, const Where& where) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        fail(where, "expected #RRGGBB or #RRGGBBAA");
    // Alpha starts at 1 and is overwritten only by the eight-digit form.
    glm::vec4 out(1.0f);
    // Takes two digits per channel; the size test above ensures that the second one exists.
    // "#FF8000" gives 255, 128 and 0, thus (1, 0.502, 0, 1).
    for (size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) fail(where, "expected hexadecimal digits");
        out[static_cast<int>(channel)] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return out;
}

// Builds the objects of one instantiation and then wires their fields.
class Builder {
public:
    // Creates one object with its components, then recurses into its children. Children get their
    // own active flag at once, but under an inactive top they are not active in the scene, so no
    // awake runs during the build.
    SceneObject& build(const ObjectDesc& desc, Placement* parent, const std::string& path,
                       bool top) {
        SceneObject& object = SceneObject::create(desc.name, parent);
        // The top object waits inactive until every field is set, so awake
        // sees a finished tree.
        object.setActive(top ? false : desc.active);
        object.setTag(desc.tag);
        object.setLayer(desc.layer);
        Placement& placement = object.placement();
        placement.setLocalPosition(desc.position);
        placement.setLocalAngles(desc.rotation);
        placement.setLocalScale(desc.scale);
        // References are looked up by this path. emplace keeps the earlier entry, so when two
        // siblings share a name, the path means the one built first.
        byPath_.emplace(path, &object);
        // An object already has its Placement from construction, so an entry of that type sets
        // fields on the existing one instead of adding another. Unknown types are logged and
        // skipped, and the object is still built.
        for (const ComponentDesc& componentDesc : desc.components) {
            Component* component = componentDesc.type == "Placement"
                                       ? &placement
                                       : object.addComponent(componentDesc.type);
            if (!component) {
                log::error("Unknown component type '{}' on '{}'", componentDesc.type, desc.name);
                continue;
            }
            // Fields wait until the whole document is built, since a reference may point to an
            // object further on. The description is held by plain pointer into the document, which
            // must stay unchanged until setFields has run.
            pending_.push_back({Ref<Component>(component), &componentDesc});
        }
        // The name is appended to the parent's path: a "Wheel" under "Car" is stored as
        // "Car/Wheel", without a leading slash.
        for (const ObjectDesc& child : desc.children)
            build(child, &placement, path + "/" + child.name, false);
        return object;
    }

    // Runs after the last build call, when byPath_ is complete. It works through the components in
    // build order, and a later field sees the effects of the earlier setters.
    void setFields() {
        for (auto& [handle, desc] : pending_) {
            Component* component = handle.get();
            // The handle is empty if the component has been destroyed since it was built, for
            // instance by a setter run earlier in this loop.
            if (!component) continue;
            const TypeInfo* info = component->typeInfo();
            for (auto& [key, value] : desc->fields.items()) {
                const FieldInfo* field = info ? info->findField(key) : nullptr;
                const std::string owner = component->sceneObject().name();
                if (!field || !field->set) {
                    log::warning("Unknown field '{}' of {} on '{}'", key, desc->type, owner);
                    continue;
                }
                // The try block surrounds a single field, so a value that cannot be converted or a
                // setter that throws costs that field only. When conversion fails, set is not
                // called and the field keeps what it had.
                try {
                    field->set(*component, convert(value, *field, field->type, Where(key)));
                } catch (const std::exception& e) {
                    log::error("Field '{}' of {} on '{}': {}", key, desc->type, owner, e.what());
                }
            }
        }
    }

private:
    // Turns JSON into the type that the field declares. The type is a separate parameter because
    // list elements are converted with the same FieldInfo but with its elementType.
    Value convert(const json& value, const FieldInfo& field, ValueType type, const Where& where) {
        switch (type) {
            case ValueType::None:
                return Value();
            case ValueType::Bool:
                if (value.is_boolean()) return Value(value.get<bool>());
                // Numbers are accepted as flags: 0 is false, anything else is true.
                if (value.is_number()) return Value(value.get<double>() != 0.0);
                fail(where, "expected true or false");
            case ValueType::Int:
                return Value(integer<int>(value, where));
            case ValueType::Int64:
                return Value(integer<int64_t>(value, where));
            case ValueType::Float:
                return Value(number(value, where));
            case ValueType::Double:
                if (!value.is_number()) fail(where, "expected a number");
                return Value(value.get<double>());
            case ValueType::String:
                if (!value.is_string()) fail(where, "expected a string");
                return Value(value.get<std::string>());
            case ValueType::Vec2:
                return Value(glm::vec2(vector(value, 2, where)));
            case ValueType::Vec3:
                return Value(glm::vec3(vector(value, 3, where)));
            case ValueType::Vec4:
                return Value(vector(value, 4, where));
            case ValueType::Color:
                // Three forms are taken: a hexadecimal string, three numbers with alpha set to 1,
                // or four numbers.
                if (value.is_string()) return Value(hexColor(value.get<std::string>(), where));
                if (value.is_array() && value.size() == 3)
                    return Value(glm::vec4(vec3(value, where), 1.0f));
                return Value(vector(value, 4, where));
            case ValueType::Quat:
                // Three numbers are Euler angles in degrees; otherwise four components are read as
                // x, y, z, w.
                if (value.is_array() && value.size() == 3)
                    return Value(quatFromEulerDegrees(vec3(value, where)));
                {
                    glm::vec4 q = vector(value, 4, where);
                    // glm's constructor takes w first, while the document has it last.
                    return Value(glm::quat(q.w, q.x, q.y, q.z));
                }
            case ValueType::ObjectRef:
                return reference(value, field, where);
            case ValueType::List: {
                if (!value.is_array()) fail(where, "expected an array");
                Value::List list;
                // One bad element throws out of the whole list, so a list is set completely or not
                // at all. The index goes into the message, as in "wheels[2]".
                for (size_t i = 0; i < value.size(); ++i)
                    list.push_back(
                        convert(value[i], field, field.elementType, Where(where, indexed("", i))));
                return Value(std::move(list));
            }
        }
        return Value();
    }

    // null gives an empty reference on purpose, without a message. If both keys are present, "ref"
    // wins over "asset".
    Value reference(const json& value, const FieldInfo& field, const Where& where) {
        if (value.is_null()) return Value(Ref<Object>());
        if (!value.is_object()) fail(where, "expected {\"ref\": path} or {\"asset\": address}");
        if (value.contains("ref")) {
            if (!value["ref"].is_string()) fail(where, "\"ref\" must be a path");
            // "component" in the document overrides the type that the field declares, so a field
            // of a general type can be pointed at one particular component.
            std::string type = value.contains("component")
                                   ? text(value["component"], Where(where, ".component"))
                                   : field.refType;
            return Value(resolveRef(value["ref"].get<std::string>(), type, where));
        }
        if (value.contains("asset")) {
            if (!value["asset"].is_string()) fail(where, "\"asset\" must be an address");
            std::string address = value["asset"].get<std::string>();
            std::string type =
                value.contains("type") ? text(value["type"], Where(where, ".type")) : field.refType;
            const AssetResolver& resolver = Runtime::current().assetResolver();
            // Without a resolver the field is still set, to an empty reference, and the document
            // loads with a warning.
            if (!resolver) {
                log::warning("No asset resolver: '{}' left empty", address);
                return Value(Ref<Object>());
            }
            return Value(resolver(address, type));
        }
        fail(where, "expected {\"ref\": path} or {\"asset\": address}");
    }

    // Leading slashes are dropped to match the keys made by build, so "/Car/Wheel" and "Car/Wheel"
    // name the same object. Only objects of this instantiation are found, not others in the scene.
    // A path that leads nowhere warns and gives an empty reference.
    Ref<Object> resolveRef(std::string path, const std::string& type, const Where& where) {
        while (!path.empty() && path.front() == '/')
            path.erase(0, 1);
        auto it = byPath_.find(path);
        if (it == byPath_.end()) {
            log::warning("{}: no object '{}' in the document", where.text(), path);
            return {};
        }
        SceneObject* target = it->second;
        // An empty type or one of the two object types means the object itself; any other name is
        // looked for among its components.
        if (type.empty() || type == "SceneObject" || type == "Object") return Ref<Object>(target);
        Component* component = target->getComponent(type);
        if (!component) log::warning("{}: '{}' has no {}", where.text(), path, type);
        return Ref<Object>(component);
    }

    std::unordered_map<std::string, SceneObject*> byPath_;
    std::vector<std::pair<Ref<Component>, const ComponentDesc*>> pending_;
};

}  // namespace

SceneDocument SceneDocument::parse(std::string_view text) {
    std::string problem;
    std::optional<json> value = io::JsonText::parse(text, &problem);
    if (!value) throw DocumentError("document: not valid JSON (" + problem + ")");
    return fromJson(*value);
}

// Needs an object with an "objects" array; an empty array is valid and gives a document without
// objects. Other top-level keys are ignored.
SceneDocument SceneDocument::fromJson(const json& value) {
    const Where top("objects");
    if (!value.is_object() || !value.contains("objects"))
        fail(Where("document"), "expected {\"objects\": [...]}");
    const json& list = value["objects"];
    if (!list.is_array()) fail(top, "expected an array");
    SceneDocument document;
    for (size_t i = 0; i < list.size(); ++i)
        document.objects_.push_back(parseObject(list[i], Where(top, indexed("", i))));
    return document;
}

SceneDocument SceneDocument::load(const std::filesystem::path& file) {
    std::string problem;
    std::optional<std::string> text = io::InputFile::readText(file, &problem);
    if (!text) throw DocumentError(problem);
    // Errors from parse know only the place inside the document, so the file name is put in front.
    // A failed read above passes on the reader's own message.
    try {
        return parse(*text);
    } catch (const DocumentError& e) {
        throw DocumentError(file.string() + ": " + e.what());
    }
}

json SceneDocument::toJson() const {
    json objects = json::array();
    for (auto& object : objects_)
        objects.push_back(objectJson(object));
    return {{"objects", std::move(objects)}};
}

// With a parent, the tops become its children and are active in the scene only if it is. The
// returned list follows document order and leaves out tops destroyed by the hooks run here.
std::vector<SceneObject*> SceneDocument::instantiate(
    Placement* parent, const std::optional<SpawnPose>& placement) const {
    Builder builder;
    // Handles instead of pointers, because activating one top runs hooks that may destroy it or
    // another.
    std::vector<Ref<SceneObject>> tops;
    for (const ObjectDesc& desc : objects_)
        tops.emplace_back(&builder.build(desc, parent, desc.name, true));
    // Comes after all the tops are built, so a field in the first tree can refer to an object in
    // the last.
    builder.setFields();
    // Set after the fields, so the pose replaces the document's position and rotation, and before
    // activation, so awake already sees it. Only the first top is moved; its scale stays.
    if (placement && !tops.empty()) {
        tops.front()->placement().setPosition(placement->position);
        tops.front()->placement().setRotation(placement->rotation);
    }
    std::vector<SceneObject*> out;
    for (size_t i = 0; i < tops.size(); ++i) {
        if (!tops[i]) continue;
        // The tops were left inactive by build, so this is where awake and onEnable start. For a
        // top marked inactive the call changes nothing, and its hooks wait until someone activates
        // it.
        tops[i]->setActive(objects_[i].active);
        // Tested again, since the hooks just run may have destroyed this top.
        if (tops[i]) out.push_back(tops[i].get());
    }
    return out;
}

}  // namespace engine
