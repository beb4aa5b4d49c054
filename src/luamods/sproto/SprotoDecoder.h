#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include "luamods/sproto/SprotoSchema.h"

namespace city::luamods::sproto {

// Reads a sproto struct into a Lua table. Any malformed input makes decode() return false
// before more than the input's own size worth of values was created.
class SprotoDecoder {
public:
    explicit SprotoDecoder(lua_State* L) : L_(L) {}

    // Fills the table at `tableIndex` (honouring its metamethods); `used` gets the struct's size.
    bool decode(const SprotoType& type, const uint8_t* data, size_t size, int tableIndex,
                size_t& used);

private:
    bool decodeStruct(const SprotoType& type, const uint8_t* p, size_t size, int tableIndex,
                      int depth, bool raw, size_t& used);
    bool pushStruct(const SprotoType& type, const uint8_t* p, uint32_t size, int depth);
    bool pushInline(const SprotoField& f, unsigned value);
    bool pushItem(const SprotoField& f, const uint8_t* p, uint32_t size, int depth);
    bool pushArray(const SprotoField& f, const uint8_t* p, uint32_t size, int depth);
    bool pushNumberArray(const SprotoField& f, const uint8_t* p, uint32_t size);
    bool pushBooleanArray(const uint8_t* p, uint32_t size);
    bool pushItemArray(const SprotoField& f, const uint8_t* p, uint32_t size, int depth);
    bool storeKeyed(const SprotoField& f, int arrayIndex);
    bool storeMapPair(const SprotoField& f, int arrayIndex);
    void pushInteger(const SprotoField& f, int64_t v);

    lua_State* L_;
};

}  // namespace city::luamods::sproto
