#pragma once
#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "luamods/pb/CodecFailure.h"
#include "luamods/pb/ModuleState.h"

namespace city::luamods::pb {

// Decodes wire bytes straight into Lua tables. Errors are returned, never
// raised, so the caller raises them after this object is gone.
class Decoder : public CodecFailure {
public:
    static constexpr int kMaxDepth = 100;
    // Absent messages made by decode_default_message in one call: a wide, deep
    // schema would otherwise multiply them without limit.
    static constexpr int kDefaultMessageBudget = 4096;

    Decoder(lua_State* L, ModuleState& state, const char* data, size_t size);

    // Fills the table at absolute index `table`; leaves the result (a hook may
    // replace it) on top of the stack. `userTable` keeps values already there.
    bool decode(const Type& type, int table, bool userTable);
    // The error came from a script hook and is passed on as it is.
    bool hookFailed() const { return hookFailed_; }

private:
    class Seen;

    bool message(const Type& type, int table, int depth, bool userTable);
    bool field(const Field& field, uint32_t tag, int table, int depth);
    bool repeated(const Field& field, uint32_t wireType, int table, int depth);
    bool packed(const Field& field, int array);
    bool mapEntry(const Field& field, int table, int depth);
    bool pushValue(const Field& field, int depth);
    bool pushSubmessage(const Type& type, int depth);
    void pushEnum(const Type& type, int32_t number);
    bool pushEntryPart(const Field* part, int depth);
    void pushContainer(const Field& field, int table, int sizeHint);
    int packedCount(const Field& field) const;
    void fillDefaults(const Type& type, int table, const Seen& seen, int depth, bool userTable);
    bool pushDefault(const Type& owner, const Field& field, int depth);
    void pushEmptyMessage(const Type& type, int depth);
    bool runHook(const Type& type);
    bool mismatch(const Field& field, uint32_t wireType);
    bool readVarint(uint64_t& value);
    bool readLength(uint64_t& length);

    void pushName(const InternedName& name) { lua_rawgeti(L_, names_, name.slot); }

    lua_State* L_;
    ModuleState& state_;
    const Options& options_;
    const char* data_;
    google::protobuf::io::CodedInputStream in_;
    int names_;
    const Type* defaultPath_[kMaxDepth + 2] = {};
    int defaultDepth_ = 0;
    int defaultMessagesLeft_ = kDefaultMessageBudget;
    bool hookFailed_ = false;
};

}  // namespace city::luamods::pb
