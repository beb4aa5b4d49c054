#pragma once

// Everything a binding file needs.
#include "engine/lua/ClassRegistry.h"
#include "engine/lua/Error.h"
#include "engine/lua/GlobalPath.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaTable.h"
#include "engine/lua/Stack.h"
#include "engine/lua/State.h"
#include "engine/lua/Value.h"
#include "engine/lua/ValueTypes.h"
