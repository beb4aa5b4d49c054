#pragma once

#include "engine/lua/ObjectBox.h"
#include "engine/lua/Stack.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine::lua {

class ClassRegistry;
struct ClassInfo;

namespace detail {
const ClassInfo* findClass(lua_State* L, const std::type_info& type);
std::string className(lua_State* L, const std::type_info& type);
std::string registryClassName(const ClassRegistry& registry, const std::type_info& type);
[[noreturn]] void objectTypeError(lua_State* L, int index, const std::type_info& type);
[[noreturn]] void destroyedError(lua_State* L, const std::type_info& type);
// Pushes a boxed object of static type `type` (resolved to its bound class by
// the registry); `dynamicPtr`/`dynamicType` name the most-derived object when known.
void pushObject(lua_State* L, const std::type_info& type, void* ptr,
                const std::type_info* dynamicType, void* dynamicPtr, std::shared_ptr<void> owner);

template <class T>
constexpr bool isObjectType = std::is_class_v<T> && !Convertible<T>;

// The object at a slot: null for nil or a destroyed object; throws for other values.
template <class T>
T* toObject(lua_State* L, int index) {
    ObjectBox* box = ObjectBox::from(L, index);
    if (!box) {
        if (lua_isnoneornil(L, index)) return nullptr;
        objectTypeError(L, index, typeid(T));
    }
    void* p = box->get();
    if (!p) return nullptr;
    void* typed = box->as(typeid(T));
    if (!typed) objectTypeError(L, index, typeid(T));
    return static_cast<T*>(typed);
}

template <class T>
bool isObject(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    ObjectBox* box = ObjectBox::from(L, index);
    return box && (!box->get() || box->as(typeid(T)));
}

template <class T>
void pushPointer(lua_State* L, T* p, std::shared_ptr<void> owner = {}) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    using U = std::remove_const_t<T>;
    U* mutableP = const_cast<U*>(p);
    if constexpr (std::is_polymorphic_v<U>) {
        pushObject(L, typeid(U), mutableP, &typeid(*mutableP), dynamic_cast<void*>(mutableP),
                   std::move(owner));
    } else {
        pushObject(L, typeid(U), mutableP, nullptr, nullptr, std::move(owner));
    }
}

// How one parameter type is read from the stack.
template <class A, class = void>
struct Arg {
    using T = std::remove_cvref_t<A>;
    static T get(lua_State* L, int i) { return Stack<T>::get(L, i); }
    static bool is(lua_State* L, int i) { return Stack<T>::is(L, i); }
    static constexpr bool optional = false;
};

template <class T>
struct Arg<std::optional<T>> {
    static std::optional<T> get(lua_State* L, int i) { return Stack<std::optional<T>>::get(L, i); }
    static bool is(lua_State* L, int i) { return Stack<std::optional<T>>::is(L, i); }
    static constexpr bool optional = true;
};

template <class T>
struct Arg<T*, std::enable_if_t<isObjectType<std::remove_const_t<T>>>> {
    static T* get(lua_State* L, int i) { return toObject<std::remove_const_t<T>>(L, i); }
    static bool is(lua_State* L, int i) { return isObject<std::remove_const_t<T>>(L, i); }
    static constexpr bool optional = true;
};

// A reference parameter needs a live object (self, mostly).
template <class A>
struct Arg<A, std::enable_if_t<std::is_reference_v<A> && isObjectType<std::remove_cvref_t<A>>>> {
    using T = std::remove_cvref_t<A>;
    static T& get(lua_State* L, int i) {
        T* p = toObject<T>(L, i);
        if (!p) {
            if (lua_isnoneornil(L, i)) objectTypeError(L, i, typeid(T));
            destroyedError(L, typeid(T));
        }
        return *p;
    }
    static bool is(lua_State* L, int i) { return !lua_isnoneornil(L, i) && isObject<T>(L, i); }
    static constexpr bool optional = false;
};

// Engine handles: a destroyed object arrives as an empty handle.
template <class T>
struct Arg<engine::Ref<T>> {
    static engine::Ref<T> get(lua_State* L, int i) { return engine::Ref<T>(toObject<T>(L, i)); }
    static bool is(lua_State* L, int i) { return isObject<T>(L, i); }
    static constexpr bool optional = true;
};

}  // namespace detail

// The number of arguments a script passed, for the few bindings that must
// tell a trailing nil from a missing argument. Put last; it reads no slot.
struct GivenArguments {
    int count = 0;
};

namespace detail {

template <>
struct Arg<GivenArguments> {
    static GivenArguments get(lua_State* L, int) { return {lua_gettop(L)}; }
    static bool is(lua_State* L, int i) { return lua_gettop(L) < i; }
    static constexpr bool optional = true;
};

// How a result is pushed; returns the number of values.
template <class R, class = void>
struct Ret {
    static int push(lua_State* L, R&& v) {
        using T = std::remove_cvref_t<R>;
        if constexpr (Convertible<T>) {
            Stack<T>::push(L, v);
            return 1;
        } else {
            // A plain object returned by value: scripts get their own copy.
            auto owned = std::make_shared<T>(std::forward<R>(v));
            T* raw = owned.get();
            pushPointer(L, raw, std::move(owned));
            return 1;
        }
    }
};

// Each element the way it would return alone, so objects and lists of them
// may be among the results.
template <class... T>
struct Ret<std::tuple<T...>> {
    static int push(lua_State* L, std::tuple<T...>&& v) {
        std::apply(
            [L](auto&&... item) {
                (Ret<std::decay_t<decltype(item)>>::push(L, std::move(item)), ...);
            },
            std::move(v));
        return sizeof...(T);
    }
};

template <class T>
struct Ret<T*, std::enable_if_t<isObjectType<std::remove_const_t<T>>>> {
    static int push(lua_State* L, T* v) {
        pushPointer(L, v);
        return 1;
    }
};

template <class T>
struct Ret<T&, std::enable_if_t<isObjectType<std::remove_const_t<T>>>> {
    static int push(lua_State* L, T& v) {
        pushPointer(L, &v);
        return 1;
    }
};

template <class T>
struct Ret<std::shared_ptr<T>> {
    static int push(lua_State* L, std::shared_ptr<T>&& v) {
        T* raw = v.get();
        pushPointer(L, raw,
                    std::shared_ptr<void>(std::move(v), const_cast<std::remove_const_t<T>*>(raw)));
        return 1;
    }
};

// Lists of objects become Lua arrays of their userdata.
template <class T>
struct Ret<std::vector<T*>, std::enable_if_t<isObjectType<std::remove_const_t<T>>>> {
    static int push(lua_State* L, const std::vector<T*>& list) {
        lua_createtable(L, static_cast<int>(list.size()), 0);
        for (size_t k = 0; k < list.size(); ++k) {
            pushPointer(L, list[k]);
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
        return 1;
    }
};

template <class T>
struct Ret<engine::Ref<T>> {
    static int push(lua_State* L, const engine::Ref<T>& v) {
        pushPointer(L, v.get());
        return 1;
    }
};

// Pushes any value a native call passes to a script: convertible values,
// bound objects by pointer or handle.
template <class T>
void pushArg(lua_State* L, const T& v) {
    if constexpr (Convertible<T> || requires { Stack<T>::push(L, v); }) {
        Stack<T>::push(L, v);
    } else if constexpr (std::is_pointer_v<T>) {
        pushPointer(L, v);
    } else {
        Ret<T>::push(L, T(v));
    }
}

// Engine objects are held by a keeper that sees their destruction, and are
// identified by instance id in the one-userdata-per-object cache.
class ObjectKeeper : public Keeper {
public:
    explicit ObjectKeeper(engine::Object& object) : handle_(object) {}
    bool alive() const override { return static_cast<bool>(handle_); }

private:
    engine::Ref<engine::Object> handle_;
};

template <class T>
void markEngineObject(ClassInfo& cls);

// Script-facing type names for the API dump, in the Lua language server's
// vocabulary, so every form of the dump speaks the scripts' types.
template <class T, class = void>
struct TypeName {
    static std::string get(const ClassRegistry& registry) {
        using U = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<T>>>;
        if constexpr (std::is_same_v<U, bool>) {
            return "boolean";
        } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U> ||
                             std::is_same_v<U, RoundedInt>) {
            return std::is_same_v<U, char> ? "string" : "integer";
        } else if constexpr (std::is_floating_point_v<U>) {
            return "number";
        } else if constexpr (std::is_same_v<U, std::string> ||
                             std::is_same_v<U, std::string_view> || std::is_same_v<U, Bytes>) {
            return "string";
        } else if constexpr (std::is_same_v<U, LuaFunction>) {
            return "function";
        } else if constexpr (std::is_same_v<U, LuaTable>) {
            return "table";
        } else if constexpr (std::is_same_v<U, Value>) {
            return "any";
        } else if constexpr (std::is_same_v<U, void>) {
            return "nil";
        } else {
            return registryClassName(registry, typeid(U));
        }
    }
};

// No parameter of its own: the API shows none for it.
template <>
struct TypeName<GivenArguments> {
    static std::string get(const ClassRegistry&) { return {}; }
};
template <class T>
struct TypeName<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static std::string get(const ClassRegistry& r) { return TypeName<T>::get(r) + "[]"; }
};
template <class T>
struct TypeName<std::optional<T>> {
    static std::string get(const ClassRegistry& r) { return TypeName<T>::get(r) + "?"; }
};
template <class T>
struct TypeName<std::map<std::string, T>> {
    static std::string get(const ClassRegistry& r) {
        return "table<string, " + TypeName<T>::get(r) + ">";
    }
};
template <class T>
struct TypeName<std::unordered_map<std::string, T>> {
    static std::string get(const ClassRegistry& r) {
        return "table<string, " + TypeName<T>::get(r) + ">";
    }
};
template <class T>
struct TypeName<engine::Ref<T>> {
    static std::string get(const ClassRegistry& r) { return TypeName<T>::get(r); }
};
template <class T>
struct TypeName<std::shared_ptr<T>> {
    static std::string get(const ClassRegistry& r) { return TypeName<T>::get(r); }
};

// The values a call returns: none for void, one per element of a tuple.
template <class R>
struct ResultTypes {
    static std::vector<std::string> get(const ClassRegistry& r) {
        if constexpr (std::is_void_v<R>) {
            return {};
        } else {
            return {TypeName<R>::get(r)};
        }
    }
};
template <class... T>
struct ResultTypes<std::tuple<T...>> {
    static std::vector<std::string> get(const ClassRegistry& r) { return {TypeName<T>::get(r)...}; }
};

}  // namespace detail

// One native callable with a fixed parameter list.
class Callable {
public:
    virtual ~Callable() = default;
    // Calls with the arguments on the stack; returns the number of results.
    virtual int invoke(lua_State* L) = 0;
    // Whether the arguments on the stack fit this callable's parameters.
    virtual bool accepts(lua_State* L, int count) const = 0;
    // Script-facing types of the parameters (self excluded) and of the results.
    virtual std::vector<std::string> parameterTypes(const ClassRegistry& registry) const = 0;
    virtual std::vector<std::string> resultTypes(const ClassRegistry& registry) const = 0;

    // "(integer, string) -> boolean"
    std::string signature(const ClassRegistry& registry) const;
    // The result types joined ("nil" when none).
    std::string resultName(const ClassRegistry& registry) const;
};

// Every overload bound under one name; the closure scripts call points here.
class Overloads {
public:
    explicit Overloads(std::string qualifiedName) : name_(std::move(qualifiedName)) {}
    void add(std::unique_ptr<Callable> callable) { list_.push_back(std::move(callable)); }
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<Callable>>& list() const { return list_; }
    // Picks the overload that fits the arguments and runs it.
    int dispatch(lua_State* L);
    // Pushes a closure calling this set inside the error boundary.
    void pushClosure(lua_State* L);

private:
    std::string name_;
    std::vector<std::unique_ptr<Callable>> list_;
};

// A callable of parameters A... (the first one is self for methods).
template <class F, class R, class... A>
class Bound : public Callable {
public:
    Bound(F f, bool hasSelf) : f_(std::move(f)), hasSelf_(hasSelf) {}

    int invoke(lua_State* L) override { return call(L, std::index_sequence_for<A...>{}); }

    bool accepts(lua_State* L, int count) const override {
        return fits(L, count, std::index_sequence_for<A...>{});
    }

    std::vector<std::string> parameterTypes(const ClassRegistry& registry) const override {
        std::vector<std::string> names{detail::TypeName<std::remove_cvref_t<A>>::get(registry)...};
        if (hasSelf_ && !names.empty()) names.erase(names.begin());
        std::erase(names, std::string());
        return names;
    }

    std::vector<std::string> resultTypes(const ClassRegistry& registry) const override {
        return detail::ResultTypes<std::remove_cvref_t<R>>::get(registry);
    }

private:
    template <std::size_t... I>
    int call(lua_State* L, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            f_(detail::Arg<A>::get(L, static_cast<int>(I) + 1)...);
            return 0;
        } else {
            return detail::Ret<R>::push(L, f_(detail::Arg<A>::get(L, static_cast<int>(I) + 1)...));
        }
    }

    template <std::size_t... I>
    bool fits([[maybe_unused]] lua_State* L, int count, std::index_sequence<I...>) const {
        constexpr int arity = sizeof...(A);
        if (count > arity) return false;
        // Missing trailing arguments are fine only where the parameter is optional.
        bool ok = true;
        ((ok = ok && (static_cast<int>(I) < count ? detail::Arg<A>::is(L, static_cast<int>(I) + 1)
                                                  : detail::Arg<A>::optional)),
         ...);
        return ok;
    }

    F f_;
    bool hasSelf_;
};

namespace detail {

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    template <class F>
    static std::unique_ptr<Callable> make(F f, bool self) {
        return std::make_unique<Bound<F, R, A...>>(std::move(f), self);
    }
};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
template <class L, class R, class... A>
struct Signature<R (L::*)(A...) const> : Signature<R (*)(A...)> {};
template <class L, class R, class... A>
struct Signature<R (L::*)(A...)> : Signature<R (*)(A...)> {};

// Wraps a callable object (function pointer, lambda) whose parameters are the Lua arguments.
template <class F>
std::unique_ptr<Callable> makeFunction(F f, bool self) {
    return Signature<F>::make(std::move(f), self);
}

// Member functions become callables whose first parameter is self, typed as
// the class being bound so base-class members work on unbound bases too.
template <class C, class B, class R, class... A>
std::unique_ptr<Callable> makeMethod(R (B::*m)(A...)) {
    static_assert(std::is_base_of_v<B, C>, "method of another class");
    auto f = [m](C& self, A... a) -> R { return (self.*m)(std::forward<A>(a)...); };
    return std::make_unique<Bound<decltype(f), R, C&, A...>>(std::move(f), true);
}
template <class C, class B, class R, class... A>
std::unique_ptr<Callable> makeMethod(R (B::*m)(A...) const) {
    static_assert(std::is_base_of_v<B, C>, "method of another class");
    auto f = [m](const C& self, A... a) -> R { return (self.*m)(std::forward<A>(a)...); };
    return std::make_unique<Bound<decltype(f), R, const C&, A...>>(std::move(f), true);
}

}  // namespace detail
}  // namespace engine::lua
