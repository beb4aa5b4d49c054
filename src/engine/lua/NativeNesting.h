#pragma once

namespace engine::lua {

// How deep native code calling a script calling native code ... has gone on
// this thread. Every level holds C stack (the stack is per thread, so is the
// count), so the level past kLimit fails as a script error instead of
// overflowing the stack.
class NativeNesting {
public:
    static constexpr int kLimit = 200;

    // Enters one level; throws Error when kLimit levels are already open.
    NativeNesting();
    ~NativeNesting() { --depth_; }
    NativeNesting(const NativeNesting&) = delete;
    NativeNesting& operator=(const NativeNesting&) = delete;

    static int depth() { return depth_; }
    // Throws the same Error when one more level would not fit.
    static void checkRoom();

private:
    static thread_local int depth_;
};

}  // namespace engine::lua
