/*
 * Resolves a dotted global name anew at each use, from key strings interned once at construction.
 * Every lookup opens a call frame, walks the parts with pushPath() and then reads the value, hands
 * the function on to be called, or restores the stack. The shared StateCore tells whether the
 * state is still open.
 */
#include "engine/lua/GlobalPath.h"

#include "engine/lua/Error.h"
#include "engine/scene/Log.h"

namespace engine::lua {

// For "Bench.add" the first dot is at 5, giving "Bench"; the search resumes at 6, finds no dot,
// and "add" is the last part.
GlobalPath::GlobalPath(lua_State* L, std::string_view path) : core_(StateCore::of(L)), text_(path) {
    lua_State* main = core_->L;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('.', start);
        std::string_view part = path.substr(start, end - start);
        lua_pushlstring(main, part.data(), part.size());
        parts_.push_back(luaL_ref(main, LUA_REGISTRYINDEX));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// The old references are released before the new ones are taken over, or they would stay in the
// registry. The self check keeps release() from wiping the source.
GlobalPath& GlobalPath::operator=(GlobalPath&& other) noexcept {
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
        text_ = std::move(other.text_);
        parts_ = std::move(other.parts_);
        other.parts_.clear();
    }
    return *this;
}

void GlobalPath::release() {
    // With a closed state there is no registry left to return the references to, so they are just
    // forgotten.
    if (valid()) {
        for (int part : parts_)
            luaL_unref(core_->L, LUA_REGISTRYINDEX, part);
    }
    parts_.clear();
    core_.reset();
}

Value GlobalPath::get() const {
    if (!valid()) return {};
    detail::CallFrame frame = detail::beginCall(core_->L);
    int type = detail::pushPath(frame, parts_.data(), static_cast<int>(parts_.size()));
    // The value is taken off the stack before lua_settop discards the slot.
    Value v = type == LUA_TNIL ? Value() : Value::fromStack(frame.L, -1);
    lua_settop(frame.L, frame.base);
    return v;
}

// On success the function stays on top for the caller to add arguments. Only real functions pass;
// a table with __call is refused.
detail::CallFrame GlobalPath::pushCallee() const {
    if (!valid()) throw Error("attempt to call '" + text_ + "' on a closed script state");
    detail::CallFrame frame = detail::beginCall(core_->L);
    int type = detail::pushPath(frame, parts_.data(), static_cast<int>(parts_.size()));
    if (type == LUA_TFUNCTION) return frame;
    lua_settop(frame.L, frame.base);
    throw Error("attempt to call '" + text_ + "' (not a function)");
}

// Just the missing function is tolerated; a closed state still throws, as in pushCallee().
std::optional<detail::CallFrame> GlobalPath::pushCalleeIfPresent() const {
    if (!valid()) throw Error("attempt to call '" + text_ + "' on a closed script state");
    detail::CallFrame frame = detail::beginCall(core_->L);
    int type = detail::pushPath(frame, parts_.data(), static_cast<int>(parts_.size()));
    if (type == LUA_TFUNCTION) return frame;
    lua_settop(frame.L, frame.base);
    log::warning("lua: no function '{}'", text_);
    return std::nullopt;
}

}  // namespace engine::lua
