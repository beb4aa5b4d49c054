#pragma once

#include <cstdint>

#include <lua.hpp>

#include "luamods/sproto/OutBuffer.h"
#include "luamods/sproto/SprotoSchema.h"

namespace city::luamods::sproto {

inline constexpr int kMaxDepth = 64;
inline constexpr size_t kMaxEncodedSize = size_t(16) << 20;
// Lua stack slots one struct level may use (values, iteration state, a __pairs call).
inline constexpr int kStackPerLevel = 16;

// Writes a Lua table as a sproto struct. Failures are reported, not raised, so the caller
// raises the Lua error once it holds no live state.
class SprotoEncoder {
public:
    SprotoEncoder(lua_State* L, OutBuffer& out) : L_(L), out_(out) {}

    bool encode(const SprotoType& type, int tableIndex);
    const char* error() const { return error_; }

private:
    enum class IntResult { Ok, NotNumber, OutOfRange };
    struct Site {
        const SprotoType& owner;
        const SprotoField& field;
        int position;  // element number inside an array, 0 for a plain field
    };

    template <class PushField>
    bool encodeFields(const SprotoType& type, int depth, PushField pushField);
    bool encodeStruct(const SprotoType& type, int tableIndex, int depth);
    bool encodePair(const SprotoType& type, int keyIndex, int valueIndex, int depth);
    bool encodeValue(const Site& site, int depth, uint16_t& entry);
    bool encodeArray(const Site& site, int depth);
    bool encodeIntegerArray(const Site& site, class ArrayCursor& cursor);
    bool encodeDoubleArray(const Site& site, ArrayCursor& cursor);
    bool encodeBooleanArray(const Site& site, ArrayCursor& cursor);
    bool encodeItemArray(const Site& site, ArrayCursor& cursor, int depth);
    bool encodeElement(const Site& site, int depth);
    bool encodeNestedStruct(const Site& site, int depth);

    bool integerValue(const Site& site, int64_t& value);
    IntResult toInteger(int index, int64_t& value);
    bool writeIntegerItem(int64_t value);
    bool writeItem(const void* bytes, size_t size);
    bool beginItem(size_t& lengthAt);
    void endItem(size_t lengthAt);

    bool typeError(const Site& site, const char* expected);
    bool fail(const char* message);
    bool tooLarge();

    lua_State* L_;
    OutBuffer& out_;
    char error_[256] = {};
};

}  // namespace city::luamods::sproto
