/*
 * Names the value kinds and reads a Value's variant storage back as plain C++ types. The numeric
 * getters share one conversion, number(), which accepts bool and the number kinds and throws for
 * the rest, while toObject() also accepts none.
 */
#include "engine/scene/Value.h"

namespace engine {

const char* valueTypeName(ValueType type) {
    switch (type) {
        case ValueType::None:
            return "none";
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Int64:
            return "int64";
        case ValueType::Float:
            return "float";
        case ValueType::Double:
            return "double";
        case ValueType::String:
            return "string";
        case ValueType::Vec2:
            return "vec2";
        case ValueType::Vec3:
            return "vec3";
        case ValueType::Vec4:
            return "vec4";
        case ValueType::Color:
            return "color";
        case ValueType::Quat:
            return "quat";
        case ValueType::ObjectRef:
            return "object";
        case ValueType::List:
            return "list";
    }
    return "none";
}

ValueType Value::type() const {
    // Entries must follow the order of the alternatives in Storage; the assertion below checks
    // only the count. Color has no entry, so type() never reports it.
    static constexpr ValueType kByIndex[] = {
        ValueType::None,  ValueType::Bool,   ValueType::Int,    ValueType::Int64,
        ValueType::Float, ValueType::Double, ValueType::String, ValueType::Vec2,
        ValueType::Vec3,  ValueType::Vec4,   ValueType::Quat,   ValueType::ObjectRef,
        ValueType::List,
    };
    static_assert(std::size(kByIndex) == std::variant_size_v<Storage>);
    return kByIndex[storage_.index()];
}

namespace {

// Reads any number kind (and bool) as T; anything else is a type error.
template <class T>
T number(const Value::Storage& storage) {
    return std::visit(
        [](const auto& v) -> T {
            using V = std::decay_t<decltype(v)>;
            // The branch is settled at compile time because a cast from a string or list to a
            // number would not compile. A float 2.9 read as int gives 2, 0.5 read as bool gives
            // true, and the string "5" throws.
            if constexpr (std::is_arithmetic_v<V>) {
                return static_cast<T>(v);
            } else {
                throw std::bad_variant_access();
            }
        },
        storage);
}

}  // namespace

bool Value::toBool() const {
    return number<bool>(storage_);
}
int Value::toInt() const {
    return number<int>(storage_);
}
int64_t Value::toInt64() const {
    return number<int64_t>(storage_);
}
float Value::toFloat() const {
    return number<float>(storage_);
}
double Value::toDouble() const {
    return number<double>(storage_);
}

Ref<Object> Value::toObject() const {
    // None reads as an empty reference instead of an error.
    if (isNone()) return {};
    return get<Ref<Object>>();
}

}  // namespace engine
