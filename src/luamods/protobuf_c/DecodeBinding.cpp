/*
 * Decodes one encoded message for a script: it looks up the type, prepares the cached name table
 * and lets walkMessage feed a TableSink built on the script's function and target table. Failure
 * comes back as false, with the reason kept in the env.
 */
#include <string>

#include "luamods/protobuf_c/FieldNameCache.h"
#include "luamods/protobuf_c/Guarded.h"
#include "luamods/protobuf_c/LuaSupport.h"
#include "luamods/protobuf_c/MessageWalker.h"
#include "luamods/protobuf_c/Schema.h"
#include "luamods/protobuf_c/TableSink.h"

namespace city::luamods::pbc {

namespace {

// _decode(env, fn, target, type, data | ptr,len) -> boolean
int decode(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    luaL_checktype(L, 3, LUA_TTABLE);
    std::string_view typeName = checkText(L, 4);
    std::string_view data = checkData(L, 5);
    const MessageType* type = env->message(typeName);
    if (!type) {
        env->setError("decode: unknown type " + std::string(typeName));
        lua_pushboolean(L, false);
        return 1;
    }
    // The error text lives in the env, so nothing here needs unwinding if fn raises.
    std::string& error = env->errorSlot();
    WireReader reader(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    fieldNameCache::pushAll(L);
    fieldNameCache::pushNames(L, lua_gettop(L), *type);
    // The data takes one or two arguments, so the name table is addressed by the current stack
    // top, not by a fixed index.
    TableSink sink(L, 2, 3, lua_gettop(L));
    bool ok = walkMessage(*type, reader, sink, error);
    sink.finish();
    lua_pushboolean(L, ok);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"_decode", guarded<decode>},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* decodeFunctions() {
    return kFunctions;
}

}  // namespace city::luamods::pbc
