#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <variant>
#include <vector>

#include "engine/scene/Ref.h"

namespace engine {

// The kinds a registered field can hold. Vec4 and Color share glm::vec4.
enum class ValueType {
    None,
    Bool,
    Int,
    Int64,
    Float,
    Double,
    String,
    Vec2,
    Vec3,
    Vec4,
    Color,
    Quat,
    ObjectRef,
    List,
};

const char* valueTypeName(ValueType type);

// A field value passed between the type registry, documents and the Lua
// binder. Lists hold Values of one element type.
class Value {
public:
    using List = std::vector<Value>;
    using Storage = std::variant<std::monostate, bool, int, int64_t, float, double, std::string,
                                 glm::vec2, glm::vec3, glm::vec4, glm::quat, Ref<Object>, List>;

    Value() = default;
    Value(bool v) : storage_(v) {}
    Value(int v) : storage_(v) {}
    Value(int64_t v) : storage_(v) {}
    Value(float v) : storage_(v) {}
    Value(double v) : storage_(v) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(glm::vec2 v) : storage_(v) {}
    Value(glm::vec3 v) : storage_(v) {}
    Value(glm::vec4 v) : storage_(v) {}
    Value(glm::quat v) : storage_(v) {}
    Value(Ref<Object> v) : storage_(std::move(v)) {}
    template <class T>
    requires(std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>) Value(Ref<T> v)
        : storage_(Ref<Object>(v)) {}
    Value(List v) : storage_(std::move(v)) {}

    // The stored kind (Vec4 for any glm::vec4; Color is a field-level notion).
    ValueType type() const;
    bool isNone() const { return storage_.index() == 0; }

    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(storage_);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(storage_);
    }

    // Numeric reads convert between the number kinds; others throw
    // std::bad_variant_access on a mismatch.
    bool toBool() const;
    int toInt() const;
    int64_t toInt64() const;
    float toFloat() const;
    double toDouble() const;
    const std::string& toString() const { return get<std::string>(); }
    Ref<Object> toObject() const;
    const List& toList() const { return get<List>(); }

    const Storage& storage() const { return storage_; }
    bool operator==(const Value& other) const { return storage_ == other.storage_; }

private:
    Storage storage_;
};

}  // namespace engine
