/*
 * Converts between engine values and the Lua stack, guided by a field's declared type. The getter
 * callable hands the field's value to push(), which goes by the kind actually stored, while the
 * setter takes what read() builds from the declared kind. Lists become Lua arrays and back, one
 * element at a time. typeName() follows the same type table to name the field in signatures, so a
 * new kind needs a case in both switches here.
 */
#include "engine/lua/FieldBinding.h"

#include "engine/lua/ValueTypes.h"

namespace engine::lua {
namespace {

// Serves plain fields and single list elements alike; the result of each Stack read converts
// implicitly to an engine::Value.
engine::Value readScalar(lua_State* L, int index, ValueType type, const std::string& refType) {
    switch (type) {
        case ValueType::Bool:
            return Stack<bool>::get(L, index);
        case ValueType::Int:
            return Stack<int>::get(L, index);
        case ValueType::Int64:
            return Stack<std::int64_t>::get(L, index);
        case ValueType::Float:
            return Stack<float>::get(L, index);
        case ValueType::Double:
            return Stack<double>::get(L, index);
        case ValueType::String:
            return Stack<std::string>::get(L, index);
        case ValueType::Vec2:
            return Stack<glm::vec2>::get(L, index);
        case ValueType::Vec3:
            return Stack<glm::vec3>::get(L, index);
        // Both kinds share the four-float vector, so the declared type makes no difference to what
        // is stored.
        case ValueType::Vec4:
        case ValueType::Color:
            return Stack<glm::vec4>::get(L, index);
        case ValueType::Quat:
            return Stack<glm::quat>::get(L, index);
        case ValueType::ObjectRef: {
            Object* object = detail::toObject<Object>(L, index);
            // A null object skips the type check and is stored as an empty reference; an empty
            // refType accepts any Object.
            if (object && !refType.empty()) {
                const TypeInfo* actual = TypeRegistry::instance().typeOf(*object);
                // An object whose type the registry does not know is refused as well, since its
                // ancestry cannot be checked.
                if (!actual || !actual->isA(refType)) {
                    throw ArgumentError(
                        index, refType + " expected, got " + std::string(object->typeName()));
                }
            }
            return Ref<Object>(object);
        }
        // List and None end up here. read() passes elementType down, so a list whose elements are
        // lists themselves is refused with this error at its first element.
        default:
            throw ArgumentError(index, "this field cannot be set from scripts");
    }
}

}  // namespace

void FieldBinding::push(lua_State* L, const engine::Value& value) {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // A value that holds nothing reaches scripts as nil.
            if constexpr (std::is_same_v<V, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<V, Ref<Object>>) {
                detail::pushPointer(L, v.get());
            } else if constexpr (std::is_same_v<V, engine::Value::List>) {
                lua_createtable(L, static_cast<int>(v.size()), 0);
                for (size_t k = 0; k < v.size(); ++k) {
                    // Recursion handles nested lists: each inner list is left on the stack as one
                    // finished table.
                    push(L, v[k]);
                    // Pops the element and shifts the index, so v[0] lands in slot 1 of the table.
                    lua_rawseti(L, -2, static_cast<int>(k + 1));
                }
            } else {
                Stack<V>::push(L, v);
            }
        },
        value.storage());
}

engine::Value FieldBinding::read(lua_State* L, int index, const FieldInfo& field) {
    if (field.type != ValueType::List) return readScalar(L, index, field.type, field.refType);
    if (lua_type(L, index) != LUA_TTABLE) detail::typeError(L, index, "table");
    engine::Value::List list;
    // This is the raw length, with no metamethod consulted. An empty table gives 0 and so an empty
    // list.
    int n = static_cast<int>(lua_objlen(L, index));
    for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, index, k);
        try {
            // The label carries the Lua index, so a bad second item is reported as "element 2".
            // The element itself sits on top of the stack, hence lua_gettop.
            list.push_back(detail::element(index, "element " + std::to_string(k), [&] {
                return readScalar(L, lua_gettop(L), field.elementType, field.refType);
            }));
        } catch (...) {
            // The element is still on the stack when a conversion throws; dropping it first keeps
            // the stack balanced for whoever catches the error.
            lua_pop(L, 1);
            throw;
        }
        lua_pop(L, 1);
    }
    return list;
}

namespace {

std::string scalarTypeName(ValueType type, const std::string& refType) {
    switch (type) {
        case ValueType::Bool:
            return "boolean";
        case ValueType::Int:
        case ValueType::Int64:
            return "integer";
        case ValueType::Float:
        case ValueType::Double:
            return "number";
        case ValueType::String:
            return "string";
        case ValueType::Vec2:
            return "Vector2";
        case ValueType::Vec3:
            return "Vector3";
        case ValueType::Vec4:
        case ValueType::Color:
            return "Color";
        case ValueType::Quat:
            return "Quaternion";
        // The fallback matches readScalar(), which accepts any Object when no refType is given.
        case ValueType::ObjectRef:
            return refType.empty() ? "Object" : refType;
        case ValueType::List:
            return "any[]";
        case ValueType::None:
            break;
    }
    return "any";
}

}  // namespace

// A list of floats gives "number[]". For a list of lists the innermost kind comes from
// nestedElementType, so floats there give "number[][]".
std::string FieldBinding::typeName(const FieldInfo& field) {
    if (field.type != ValueType::List) return scalarTypeName(field.type, field.refType);
    if (field.elementType != ValueType::List)
        return scalarTypeName(field.elementType, field.refType) + "[]";
    return scalarTypeName(field.nestedElementType, field.refType) + "[][]";
}

}  // namespace engine::lua
