#pragma once

#include "engine/lua/Error.h"
#include "engine/lua/LuaTable.h"
#include "engine/scene/SwitchableComponent.h"

#include <functional>

namespace engine::lua {

class State;

// Calls the base scripts' event tables from the player loop: "UpdateBeat"
// every frame, "LateUpdateBeat" after every frame, "FixedUpdateBeat" every
// fixed step. Update and late beats get (delta, realDelta), the
// fixed beat gets (fixedStep). A script error in a beat is thrown as
// Error unless an error handler is set.
class FrameDriver : public SwitchableComponent {
public:
    using ErrorHandler = std::function<void(const Error&)>;

    void start(State& state);
    bool started() const { return update_.valid(); }
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onDestroy() override;

private:
    void beat(const LuaTable& table, double a, double b, int count);

    LuaTable update_;
    LuaTable late_;
    LuaTable fixed_;
    ErrorHandler onError_;
};

}  // namespace engine::lua
