#pragma once

#include "engine/lua/ClassRegistry.h"
#include "engine/lua/FieldBinding.h"

#include <memory>
#include <string>
#include <type_traits>

namespace engine::lua {

// Declarative binding of one C++ class:
//   registry.define<Foo>("Foo").base<Bar>().constructor<int>()
//       .method("Run", &Foo::run).property("size", &Foo::size, &Foo::setSize);
// Methods take a member function or a callable whose first parameter is Foo&;
// statics and constructors take any callable. `.doc("...")` gives the member
// bound just before it (the class itself when none yet) its one-line meaning
// for the API reference, optionally with the parameters' names.
template <class T>
class ClassBuilder {
public:
    ClassBuilder(ClassRegistry& registry, ClassInfo& cls) : registry_(registry), cls_(cls) {}

    template <class B>
    ClassBuilder& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        const ClassInfo* info = registry_.find(typeid(B));
        if (!info) throw std::logic_error(cls_.fullName() + ": base class is not bound yet");
        registry_.setBase(cls_, *info,
                          [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        if (!cls_.makeKeeper) {
            cls_.makeKeeper = info->makeKeeper;
            cls_.keeperSize = info->keeperSize;
            cls_.identity = info->identity;
        }
        return *this;
    }

    // T.New(args...) / T(args...): a new object owned by the script.
    template <class... A>
    ClassBuilder& constructor() {
        registry_.addConstructor(
            cls_, detail::makeFunction([](A... a) { return std::make_shared<T>(std::move(a)...); },
                                       false));
        return mark("New");
    }
    template <class F>
    ClassBuilder& constructor(F factory) {
        registry_.addConstructor(cls_, detail::makeFunction(std::move(factory), false));
        return mark("New");
    }

    template <class M>
    ClassBuilder& method(const std::string& name, M m) {
        registry_.addMethod(cls_, name, callable(std::move(m)));
        return mark(name);
    }

    template <class F>
    ClassBuilder& staticFunction(const std::string& name, F f) {
        registry_.addStatic(cls_, name, detail::makeFunction(std::move(f), false));
        return mark(name);
    }

    // Read-only: a data member, a const member function or a callable(const T&).
    template <class G>
    ClassBuilder& property(const std::string& name, G getter) {
        registry_.addProperty(cls_, name, accessor(std::move(getter)), nullptr);
        return mark(name);
    }
    template <class G, class S>
    ClassBuilder& property(const std::string& name, G getter, S setter) {
        registry_.addProperty(cls_, name, accessor(std::move(getter)), mutator(std::move(setter)));
        return mark(name);
    }
    // Read/write data member.
    template <class V, class B>
    ClassBuilder& field(const std::string& name, V B::*member) {
        return property(name, member, member);
    }

    template <class G>
    ClassBuilder& staticProperty(const std::string& name, G getter) {
        registry_.addStaticProperty(cls_, name, detail::makeFunction(std::move(getter), false),
                                    nullptr);
        return mark(name);
    }
    template <class G, class S>
    ClassBuilder& staticProperty(const std::string& name, G getter, S setter) {
        registry_.addStaticProperty(cls_, name, detail::makeFunction(std::move(getter), false),
                                    detail::makeFunction(std::move(setter), false));
        return mark(name);
    }

    // Every field the type registry holds for T (its own, not its bases').
    ClassBuilder& registeredFields() {
        const TypeInfo* type = TypeRegistry::instance().find<T>();
        if (!type) throw std::logic_error(cls_.fullName() + " is not in the type registry");
        for (const FieldInfo& field : type->fields) {
            registry_.addProperty(cls_, field.name, FieldBinding::getter<T>(field),
                                  FieldBinding::setter<T>(field));
            last_ = field.name;
        }
        return *this;
    }

    // One field the type registry holds for T, where the class binds the rest itself.
    ClassBuilder& registeredField(const std::string& name) {
        const TypeInfo* type = TypeRegistry::instance().find<T>();
        const FieldInfo* field = type ? type->findField(name) : nullptr;
        if (!field) throw std::logic_error(cls_.fullName() + "." + name + " is not registered");
        registry_.addProperty(cls_, field->name, FieldBinding::getter<T>(*field),
                              FieldBinding::setter<T>(*field));
        return mark(field->name);
    }

    // Shared objects (returned as shared_ptr) read as destroyed once `alive`
    // turns false, as engine objects do once destroyed.
    template <bool (T::*Alive)() const>
    ClassBuilder& aliveWhile() {
        cls_.alive = [](const void* p) { return (static_cast<const T*>(p)->*Alive)(); };
        return *this;
    }

    ClassBuilder& enumeration(const std::string& name, const ClassRegistry::EnumValues& values) {
        registry_.addEnum(cls_, name, values);
        return mark(name);
    }

    ClassBuilder& doc(std::string text, std::vector<std::string> params = {}) {
        if (last_.empty()) {
            cls_.doc = std::move(text);
            return *this;
        }
        return describe(last_, std::move(text), std::move(params));
    }
    // Describes a member by name (fields from the type registry, overloads).
    ClassBuilder& describe(const std::string& member, std::string text,
                           std::vector<std::string> params = {}) {
        ClassInfo::Member* m = cls_.findMember(member);
        if (!m) throw std::logic_error(cls_.fullName() + " has no member '" + member + "'");
        m->doc = std::move(text);
        if (!params.empty()) m->params = std::move(params);
        return *this;
    }

    ClassInfo& info() { return cls_; }

private:
    ClassBuilder& mark(const std::string& name) {
        last_ = name;
        return *this;
    }

    template <class M>
    static std::unique_ptr<Callable> callable(M m) {
        if constexpr (std::is_member_function_pointer_v<M>) {
            return detail::makeMethod<T>(m);
        } else {
            return detail::makeFunction(std::move(m), true);
        }
    }

    template <class G>
    static std::unique_ptr<Callable> accessor(G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            return detail::makeFunction([getter](const T& self) { return self.*getter; }, true);
        } else {
            return callable(std::move(getter));
        }
    }

    template <class S>
    static std::unique_ptr<Callable> mutator(S setter) {
        if constexpr (std::is_member_object_pointer_v<S>) {
            using V = std::remove_cvref_t<decltype(std::declval<T&>().*setter)>;
            return detail::makeFunction([setter](T& self, V v) { self.*setter = std::move(v); },
                                        true);
        } else {
            return callable(std::move(setter));
        }
    }

    ClassRegistry& registry_;
    ClassInfo& cls_;
    std::string last_;  // the member `doc` describes
};

template <class T>
void detail::markEngineObject(ClassInfo& cls) {
    cls.keeperSize = sizeof(ObjectKeeper);
    cls.makeKeeper = [](void* storage, void* p) -> Keeper* {
        return new (storage) ObjectKeeper(*static_cast<T*>(p));
    };
    cls.identity = [](void* p) { return static_cast<double>(static_cast<T*>(p)->id()); };
}

template <class T>
ClassBuilder<T> ClassRegistry::define(std::string_view fullName) {
    ClassInfo& cls = create(fullName, typeid(T));
    if constexpr (std::is_base_of_v<engine::Object, T>) detail::markEngineObject<T>(cls);
    return ClassBuilder<T>(*this, cls);
}

template <class T>
ClassBuilder<T> ClassRegistry::extend() {
    return ClassBuilder<T>(*this, declared(typeid(T)));
}

}  // namespace engine::lua
