#pragma once
#include <string>

#include "luamods/pb/Type.h"

namespace city::luamods::pb {

// Gives every field, enum value and oneof name its Lua string once, at load time.
class NameInterner {
public:
    virtual ~NameInterner() = default;
    virtual InternedName intern(const std::string& name) = 0;
};

}  // namespace city::luamods::pb
