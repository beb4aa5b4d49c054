#pragma once

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <typeinfo>

namespace engine::lua {

struct ClassInfo;

// Keeps a boxed object alive, or tells that it is gone. Lives inside the
// userdata right after the box and is destroyed by the userdata's __gc.
class Keeper {
public:
    virtual ~Keeper() = default;
    virtual bool alive() const { return true; }
};

template <class T>
class SharedKeeper : public Keeper {
public:
    explicit SharedKeeper(std::shared_ptr<T> object) : object_(std::move(object)) {}

private:
    std::shared_ptr<T> object_;
};

// Shared ownership of an object that can end before its last owner lets go
// (its own owner destroyed): it then reads as destroyed.
class CheckedSharedKeeper : public Keeper {
public:
    // `ptr` is the object as its bound class sees it, which `alive` takes.
    CheckedSharedKeeper(std::shared_ptr<void> object, const void* ptr, bool (*alive)(const void*))
        : object_(std::move(object)), ptr_(ptr), alive_(alive) {}
    bool alive() const override { return alive_(ptr_); }

private:
    std::shared_ptr<void> object_;
    const void* ptr_;
    bool (*alive_)(const void*);
};

// The userdata behind every bound object a script holds.
struct ObjectBox {
    static constexpr std::uint64_t kMagic = 0x6369747962697821ull;

    std::uint64_t magic;
    const ClassInfo* cls;        // the class `ptr` points to
    const std::type_info* type;  // cls's C++ type, kept here for the fast path
    void* ptr;
    Keeper* keeper;  // null for borrowed objects
    bool checksAlive;

    // The object, or null once it is gone.
    void* get() const { return checksAlive && !keeper->alive() ? nullptr : ptr; }
    // The box at a stack slot, or null when the value is not one of ours.
    static ObjectBox* from(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(ObjectBox)) {
            return nullptr;
        }
        auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
        return box->magic == kMagic ? box : nullptr;
    }
    // `ptr` seen as the class of `wanted` (walking up the bases), or null.
    void* as(const std::type_info& wanted) const { return type == &wanted ? ptr : asBase(wanted); }
    void* asBase(const std::type_info& wanted) const;
};

}  // namespace engine::lua
