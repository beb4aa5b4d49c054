#pragma once
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "luamods/pb/ByteBuffer.h"
#include "luamods/pb/CodecFailure.h"
#include "luamods/pb/ModuleState.h"

namespace city::luamods::pb {

// Encodes Lua tables to wire bytes. Errors are returned, never raised, so the
// caller raises them after this object is gone.
class Encoder : public CodecFailure {
public:
    static constexpr int kMaxDepth = 100;

    Encoder(lua_State* L, ModuleState& state, ByteBuffer& out);

    // `schemaOrder` writes fields by number whatever the encode_order option says.
    bool encode(const Type& type, int value, bool schemaOrder = false);
    // The error came from a script hook and is passed on as it is.
    bool hookFailed() const { return hookFailed_; }

private:
    bool message(const Type& type, int table, int depth);
    bool field(const Field& field, int value, int depth);
    bool repeated(const Field& field, int table, int depth);
    bool map(const Field& field, int table, int depth);
    bool single(const Field& field, int value, int depth, bool omitZero);
    bool submessage(const Field& field, int value, int depth);
    bool scalarBits(const Field& field, int value, uint64_t& bits);
    bool enumBits(const Field& field, int value, uint64_t& bits);
    bool integer(const Field& field, int value, uint64_t& bits);
    void writeScalar(FieldType type, uint64_t bits);
    void writeTag(uint32_t number, uint32_t wireType) {
        out_.writeVarint((uint64_t{number} << 3) | wireType);
    }
    // Replaces the value at `value` with the hook's result; `value` then indexes it.
    bool runHook(const Type& type, int& value);

    void pushName(const InternedName& name) { lua_rawgeti(L_, names_, name.slot); }

    lua_State* L_;
    ModuleState& state_;
    const Options& options_;
    ByteBuffer& out_;
    int names_;
    bool schemaOrder_ = false;
    bool hookFailed_ = false;
};

}  // namespace city::luamods::pb
