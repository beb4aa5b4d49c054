/*
 * Builds the table of engine types and answers lookups by name, by C++ type or by live object.
 * Registration passes through insert(), which creates or re-opens a TypeInfo and links it to its
 * base; the builder calls then append fields and methods to it. The field, method and isA searches
 * follow those links upward, so they see inherited entries only once the base is linked. The first
 * instance() call registers the scene's own types.
 */
#include "engine/scene/TypeRegistry.h"

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// Starts at the most derived type, so a field redeclared there hides the base's field of the same
// name.
const FieldInfo* TypeInfo::findField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

bool TypeInfo::isA(std::string_view typeName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

// Collects the chain from derived to base, then reads it backwards: for Placement, Object's name
// comes first and the local fields last. A name declared at two levels appears twice, and the
// pointers hold only until one of those field lists grows.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base)
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields)
            out.push_back(&f);
    return out;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

// Runs while instance() is still initialising its static, so registration must work on this
// object; calling instance() from here would re-enter that initialisation.
TypeRegistry::TypeRegistry() {
    registerSceneTypes();
}

TypeInfo& TypeRegistry::insert(std::string name, std::string baseName, std::type_index type) {
    auto found = byName_.find(name);
    TypeInfo* info;
    if (found != byName_.end()) {
        info = found->second;
    } else {
        // Each TypeInfo has its own allocation, so the raw pointers in both maps, base links and
        // builders survive growth of types_.
        types_.push_back(std::make_unique<TypeInfo>());
        info = types_.back().get();
        info->name = std::move(name);
        byName_[info->name] = info;
    }
    // A re-opened type keeps its fields and methods, but its C++ type and base name are replaced,
    // so leaving out the base name clears the link.
    info->type = type;
    info->baseName = std::move(baseName);
    // Stays null while the base is unregistered; registering that base later fills it in through
    // the loop below.
    info->base = info->baseName.empty() ? nullptr : const_cast<TypeInfo*>(find(info->baseName));
    byType_[type] = info;
    // Types registered before their base find it now.
    for (auto& other : types_)
        if (!other->base && !other->baseName.empty() && other->baseName == info->name)
            other->base = info;
    return *info;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Looks up the exact dynamic type: an object of an unregistered subclass gives nullptr, even when
// its base is registered.
const TypeInfo* TypeRegistry::typeOf(const Object& object) const {
    return find(std::type_index(typeid(object)));
}

std::unique_ptr<Object> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info || !info->factory) return nullptr;
    return info->factory();
}

std::vector<const TypeInfo*> TypeRegistry::types() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_)
        out.push_back(t.get());
    return out;
}

void TypeRegistry::registerSceneTypes() {
    add<Object>("Object").noFactory().property(
        "name", ValueType::String, [](const Object& o) { return o.name(); },
        [](Object& o, const Value& v) { o.setName(v.toString()); });
    // The nullptr setter leaves isActive read-only through the registry; changing it takes
    // setActive().
    add<SceneObject>("SceneObject", "Object")
        .noFactory()
        .property(
            "tag", ValueType::String, [](const SceneObject& g) { return g.tag(); },
            [](SceneObject& g, const Value& v) { g.setTag(v.toString()); })
        .property(
            "layer", ValueType::Int, [](const SceneObject& g) { return g.layer(); },
            [](SceneObject& g, const Value& v) { g.setLayer(v.toInt()); })
        .property(
            "isActive", ValueType::Bool, [](const SceneObject& g) { return g.isActive(); },
            nullptr);
    add<Component>("Component", "Object").noFactory();
    add<SwitchableComponent>("SwitchableComponent", "Component")
        .noFactory()
        .property(
            "enabled", ValueType::Bool, [](const SwitchableComponent& b) { return b.enabled(); },
            [](SwitchableComponent& b, const Value& v) { b.setEnabled(v.toBool()); });
    add<Placement>("Placement", "Component")
        .noFactory()
        .property(
            "localPosition", ValueType::Vec3, [](const Placement& t) { return t.localPosition(); },
            [](Placement& t, const Value& v) { t.setLocalPosition(v.get<glm::vec3>()); })
        .property(
            "localAngles", ValueType::Vec3, [](const Placement& t) { return t.localAngles(); },
            [](Placement& t, const Value& v) { t.setLocalAngles(v.get<glm::vec3>()); })
        .property(
            "localRotation", ValueType::Quat, [](const Placement& t) { return t.localRotation(); },
            [](Placement& t, const Value& v) { t.setLocalRotation(v.get<glm::quat>()); })
        .property(
            "localScale", ValueType::Vec3, [](const Placement& t) { return t.localScale(); },
            [](Placement& t, const Value& v) { t.setLocalScale(v.get<glm::vec3>()); });
    add<ObjectTemplate>("ObjectTemplate", "Object");
}

}  // namespace engine
