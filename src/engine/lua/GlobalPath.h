#pragma once

#include "engine/lua/Call.h"
#include "engine/lua/StateCore.h"
#include "engine/lua/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::lua {

// A dotted global name ("Bench.add") kept by native code that calls it often.
// Its parts are interned once and held by the registry, so each lookup is raw
// gets on the very string objects: no hashing, no allocation. The value is
// still looked up at every use, so a script that redefines it is heard.
// Move-only; the parts are released with the owner.
class GlobalPath {
public:
    GlobalPath() = default;
    GlobalPath(lua_State* L, std::string_view path);
    ~GlobalPath() { release(); }
    GlobalPath(GlobalPath&& other) noexcept = default;
    GlobalPath& operator=(GlobalPath&& other) noexcept;
    GlobalPath(const GlobalPath&) = delete;
    GlobalPath& operator=(const GlobalPath&) = delete;

    const std::string& text() const { return text_; }
    // False once released or once its state is closed.
    bool valid() const { return core_ && core_->L; }
    void release();

    // The value at the path now; nil when a part is missing.
    Value get() const;
    // Calls the function at the path; throws Error when there is none.
    template <class... Args>
    std::vector<Value> call(const Args&... args) const {
        return detail::finish(pushCallee(), 0, args...);
    }
    // The same, with whatever the function returns dropped unread.
    template <class... Args>
    void invoke(const Args&... args) const {
        detail::CallFrame frame = pushCallee();
        detail::pushAll(frame.L, args...);
        detail::protectedCall(frame, static_cast<int>(sizeof...(Args)), 0);
        lua_settop(frame.L, frame.base);
    }
    // The same for a function that may be missing: a missing one is logged as
    // a miss, nothing is called and false comes back.
    template <class... Args>
    bool invokeIfPresent(const Args&... args) const {
        std::optional<detail::CallFrame> frame = pushCalleeIfPresent();
        if (!frame) return false;
        detail::pushAll(frame->L, args...);
        detail::protectedCall(*frame, static_cast<int>(sizeof...(Args)), 0);
        lua_settop(frame->L, frame->base);
        return true;
    }
    template <class R, class... Args>
    R callAs(const Args&... args) const {
        return detail::finishAs<R>(pushCallee(), 0, args...);
    }

private:
    detail::CallFrame pushCallee() const;
    std::optional<detail::CallFrame> pushCalleeIfPresent() const;

    std::shared_ptr<StateCore> core_;
    std::string text_;
    std::vector<int> parts_;
};

}  // namespace engine::lua
