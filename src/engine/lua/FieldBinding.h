#pragma once

#include "engine/lua/Callable.h"
#include "engine/scene/TypeRegistry.h"

#include <memory>

namespace engine::lua {

// Script properties made from the type registry's field table, so a
// component field is declared once for documents and scripts alike.
class FieldBinding {
public:
    // Getter and (for writable fields) setter of `field` on objects of class T.
    template <class T>
    static std::unique_ptr<Callable> getter(const FieldInfo& field) {
        return std::make_unique<Getter<T>>(field);
    }
    template <class T>
    static std::unique_ptr<Callable> setter(const FieldInfo& field) {
        if (!field.set) return nullptr;
        return std::make_unique<Setter<T>>(field);
    }

    static void push(lua_State* L, const engine::Value& value);
    // Reads a script value as the field's kind; throws ArgumentError.
    static engine::Value read(lua_State* L, int index, const FieldInfo& field);
    // The field's script type ("Vector2[][]" for a list of point lists).
    static std::string typeName(const FieldInfo& field);

private:
    template <class T>
    class Getter : public Callable {
    public:
        explicit Getter(FieldInfo field) : field_(std::move(field)) {}
        int invoke(lua_State* L) override {
            push(L, field_.get(detail::Arg<const T&>::get(L, 1)));
            return 1;
        }
        bool accepts(lua_State*, int count) const override { return count == 1; }
        std::vector<std::string> parameterTypes(const ClassRegistry&) const override { return {}; }
        std::vector<std::string> resultTypes(const ClassRegistry&) const override {
            return {typeName(field_)};
        }

    private:
        FieldInfo field_;
    };

    template <class T>
    class Setter : public Callable {
    public:
        explicit Setter(FieldInfo field) : field_(std::move(field)) {}
        int invoke(lua_State* L) override {
            T& self = detail::Arg<T&>::get(L, 1);
            field_.set(self, read(L, 2, field_));
            return 0;
        }
        bool accepts(lua_State*, int count) const override { return count == 2; }
        std::vector<std::string> parameterTypes(const ClassRegistry&) const override {
            return {typeName(field_)};
        }
        std::vector<std::string> resultTypes(const ClassRegistry&) const override { return {}; }

    private:
        FieldInfo field_;
    };
};

}  // namespace engine::lua
