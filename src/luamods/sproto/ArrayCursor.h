#pragma once

#include <lua.hpp>

namespace city::luamods::sproto {

// Walks the elements of an array value the way the encoder needs: a plain table by index
// t[1..] up to the first nil, a keyed table with next(), or any value with a __pairs metamethod.
class ArrayCursor {
public:
    explicit ArrayCursor(lua_State* L) : L_(L) {}

    // False when the value is neither a table nor has __pairs.
    bool open(int index, bool keyed);

    // Pushes the next element (with its key below it unless iterating by index); false at end.
    bool next();
    // Pops what next() pushed, keeping the iteration state.
    void pop();
    // Drops the iteration state after next() returned false.
    void close();
    int position() const { return position_; }

private:
    enum class Mode { Sequence, Next, Pairs };

    lua_State* L_;
    Mode mode_ = Mode::Sequence;
    int container_ = 0;
    int position_ = 0;
    bool hasMetatable_ = false;
};

}  // namespace city::luamods::sproto
