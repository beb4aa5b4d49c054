#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/Value.h"

namespace engine {

class Object;

// One script- and document-visible field of a type.
struct FieldInfo {
    std::string name;
    ValueType type = ValueType::None;
    ValueType elementType = ValueType::None;        // for lists
    ValueType nestedElementType = ValueType::None;  // for lists of lists
    // For object references: the registered type the reference must have
    // ("SceneObject", a component type, an asset type).
    std::string refType;
    std::function<Value(const Object&)> get;
    std::function<void(Object&, const Value&)> set;  // empty when read-only
};

// A method callable by name ("message by name"): animator events, scripts.
// The argument is None, an int, a float or a string.
struct MethodInfo {
    std::string name;
    std::function<void(Object&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    std::string baseName;
    const TypeInfo* base = nullptr;  // resolved on registration or first lookup
    std::type_index type = typeid(void);
    // Creates an instance (components, and assets that can be made from
    // nothing); empty for abstract types.
    std::function<std::unique_ptr<Object>()> factory;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    // Looks in this type and then its bases.
    const FieldInfo* findField(std::string_view field) const;
    const MethodInfo* findMethod(std::string_view method) const;
    bool isA(std::string_view typeName) const;
    // Every field of this type and its bases, bases first.
    std::vector<const FieldInfo*> allFields() const;
};

// Every engine and component type, registered once by name. Serves the
// document loader (fields from JSON), cloning, and the Lua binder.
//
// Registration is explicit: each module offers a `registerXTypes()` function
// that the application calls at start-up (static registrars would be dropped
// from static libraries). The scene's own types (Object, SceneObject,
// Component, SwitchableComponent, Placement) are present from the first instance() call.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Fluent registration of type T:
    //   registry.add<Mover>("Mover", "SwitchableComponent")
    //       .field("speed", &Mover::speed)
    //       .method("Stop", [](Mover& m, const Value&) { m.stop(); });
    template <class T>
    class Builder {
    public:
        Builder(TypeInfo& info) : info_(info) {}

        template <class M>
        Builder& field(std::string name, M T::*member, std::string refType = {});
        template <class Get, class Set>
        Builder& property(std::string name, ValueType type, Get get, Set set,
                          std::string refType = {});
        Builder& method(std::string name, std::function<void(T&, const Value&)> call) {
            info_.methods.push_back(
                {std::move(name), [call = std::move(call)](Object& o, const Value& v) {
                     call(static_cast<T&>(o), v);
                 }});
            return *this;
        }
        Builder& noFactory() {
            info_.factory = nullptr;
            return *this;
        }
        TypeInfo& info() { return info_; }

    private:
        TypeInfo& info_;
    };

    // Registers (or re-opens) T under `name` with an optional base type name.
    // A default factory is set when T is default-constructible and concrete.
    template <class T>
    Builder<T> add(std::string name, std::string baseName = {});

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    // The registered type of a live object (its most derived registered type).
    const TypeInfo* typeOf(const Object& object) const;
    std::unique_ptr<Object> create(std::string_view name) const;
    std::vector<const TypeInfo*> types() const;

private:
    TypeRegistry();
    TypeInfo& insert(std::string name, std::string baseName, std::type_index type);
    void registerSceneTypes();

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Maps a C++ field type to its value kind and converts both ways.
template <class M>
struct ValueTraits;

template <>
struct ValueTraits<bool> {
    static constexpr ValueType type = ValueType::Bool;
    static Value to(bool v) { return Value(v); }
    static bool from(const Value& v) { return v.toBool(); }
};
template <>
struct ValueTraits<int> {
    static constexpr ValueType type = ValueType::Int;
    static Value to(int v) { return Value(v); }
    static int from(const Value& v) { return v.toInt(); }
};
template <>
struct ValueTraits<int64_t> {
    static constexpr ValueType type = ValueType::Int64;
    static Value to(int64_t v) { return Value(v); }
    static int64_t from(const Value& v) { return v.toInt64(); }
};
template <>
struct ValueTraits<float> {
    static constexpr ValueType type = ValueType::Float;
    static Value to(float v) { return Value(v); }
    static float from(const Value& v) { return v.toFloat(); }
};
template <>
struct ValueTraits<double> {
    static constexpr ValueType type = ValueType::Double;
    static Value to(double v) { return Value(v); }
    static double from(const Value& v) { return v.toDouble(); }
};
template <>
struct ValueTraits<std::string> {
    static constexpr ValueType type = ValueType::String;
    static Value to(const std::string& v) { return Value(v); }
    static std::string from(const Value& v) { return v.toString(); }
};
template <>
struct ValueTraits<glm::vec2> {
    static constexpr ValueType type = ValueType::Vec2;
    static Value to(glm::vec2 v) { return Value(v); }
    static glm::vec2 from(const Value& v) { return v.get<glm::vec2>(); }
};
template <>
struct ValueTraits<glm::vec3> {
    static constexpr ValueType type = ValueType::Vec3;
    static Value to(glm::vec3 v) { return Value(v); }
    static glm::vec3 from(const Value& v) { return v.get<glm::vec3>(); }
};
template <>
struct ValueTraits<glm::vec4> {
    static constexpr ValueType type = ValueType::Vec4;
    static Value to(glm::vec4 v) { return Value(v); }
    static glm::vec4 from(const Value& v) { return v.get<glm::vec4>(); }
};
template <>
struct ValueTraits<glm::quat> {
    static constexpr ValueType type = ValueType::Quat;
    static Value to(glm::quat v) { return Value(v); }
    static glm::quat from(const Value& v) { return v.get<glm::quat>(); }
};
template <class T>
struct ValueTraits<Ref<T>> {
    static constexpr ValueType type = ValueType::ObjectRef;
    static Value to(const Ref<T>& v) { return Value(Ref<Object>(v)); }
    static Ref<T> from(const Value& v) { return v.toObject().template as<T>(); }
};
template <class E>
struct ValueTraits<std::vector<E>> {
    static constexpr ValueType type = ValueType::List;
    static constexpr ValueType elementType = ValueTraits<E>::type;
    static Value to(const std::vector<E>& v) {
        Value::List list;
        list.reserve(v.size());
        for (auto& e : v)
            list.push_back(ValueTraits<E>::to(e));
        return Value(std::move(list));
    }
    static std::vector<E> from(const Value& v) {
        std::vector<E> out;
        for (auto& e : v.toList())
            out.push_back(ValueTraits<E>::from(e));
        return out;
    }
};

template <class M>
constexpr ValueType elementTypeOf() {
    if constexpr (requires { ValueTraits<M>::elementType; }) {
        return ValueTraits<M>::elementType;
    } else {
        return ValueType::None;
    }
}

template <class T>
template <class M>
TypeRegistry::Builder<T>& TypeRegistry::Builder<T>::field(std::string name, M T::*member,
                                                          std::string refType) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = ValueTraits<M>::type;
    f.elementType = elementTypeOf<M>();
    f.refType = std::move(refType);
    f.get = [member](const Object& o) {
        return ValueTraits<M>::to(static_cast<const T&>(o).*member);
    };
    f.set = [member](Object& o, const Value& v) {
        static_cast<T&>(o).*member = ValueTraits<M>::from(v);
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class T>
template <class Get, class Set>
TypeRegistry::Builder<T>& TypeRegistry::Builder<T>::property(std::string name, ValueType type,
                                                             Get get, Set set,
                                                             std::string refType) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = type;
    f.refType = std::move(refType);
    f.get = [get](const Object& o) { return Value(get(static_cast<const T&>(o))); };
    if constexpr (!std::is_same_v<Set, std::nullptr_t>) {
        f.set = [set](Object& o, const Value& v) { set(static_cast<T&>(o), v); };
    }
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class T>
TypeRegistry::Builder<T> TypeRegistry::add(std::string name, std::string baseName) {
    TypeInfo& info = insert(std::move(name), std::move(baseName), std::type_index(typeid(T)));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info.factory = [] { return std::unique_ptr<Object>(std::make_unique<T>()); };
    }
    return Builder<T>(info);
}

}  // namespace engine
