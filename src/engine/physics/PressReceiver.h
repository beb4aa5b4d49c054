#pragma once

namespace engine {

// Implemented by components that react when the primary button or the first
// touch goes down over a collider of their object.
class PressReceiver {
public:
    virtual ~PressReceiver() = default;
    virtual void onPointerPress() = 0;
};

}  // namespace engine
