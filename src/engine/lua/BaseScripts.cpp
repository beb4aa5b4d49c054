/*
 * Connects the engine's own Lua scripts to a state. install() adds the scripts folder to the
 * search path, hands each bundle's files to the class registry for their annotations and binds
 * BindingRegistry, through which scripts query that registry. start() then requires base.init, so
 * install() must come first for the module to be found there.
 */
#include "engine/lua/BaseScripts.h"

#include "engine/lua/ClassRegistry.h"
#include "engine/lua/State.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace engine::lua {

const std::vector<BaseScripts::Bundle>& BaseScripts::bundles() {
    static const std::vector<Bundle> list{
        {"lua/lua_base", "base"},
        {"lua/lua_jit", "jit"},
        {"lua/lua_json", "json"},
        {"lua/lua_misc", "misc"},
        {"lua/lua_engine", "engine"},
        {"lua/lua_system", "system"},
        {"lua/lua_reflection", "reflection"},
    };
    return list;
}

// The environment is read on each call, so changing the variable after install() makes later
// listings differ from the search path already added.
std::string BaseScripts::directory() {
    // CITY_LUA_SCRIPTS points an installed or copied tree in; else the source tree.
    if (const char* dir = std::getenv("CITY_LUA_SCRIPTS")) return dir;
    return CITY_LUA_SCRIPTS_DIR;
}

std::vector<std::string> BaseScripts::files(const Bundle& bundle) {
    std::vector<std::string> paths;
    std::error_code error;
    // With the error_code overload, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(directory() + "/" + bundle.directory, error)) {
        // Subfolders are not entered: base/x.lua is listed, base/sub/y.lua is not.
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            paths.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting keeps the annotation order stable
    // between runs.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void BaseScripts::install(State& state) {
    state.addSearchPath(directory());
    ClassRegistry& registry = state.classes();
    // Their annotations describe what they define, for the API dump.
    for (const Bundle& bundle : bundles()) {
        for (const std::string& file : files(bundle))
            registry.annotateFile(file);
    }
    struct Reflection {};
    // Both lambdas hold the registry by reference, so it must outlive every script call to them.
    registry.define<Reflection>("BindingRegistry")
        .doc("What the binder knows, for scripts that look before they call (see Reflection).")
        .staticFunction("Classes",
                        [&registry]() {
                            std::vector<std::string> names;
                            for (const ClassInfo* cls : registry.all())
                                names.push_back(cls->fullName());
                            return names;
                        })
        .doc("Every bound class name, in binding order.")
        .staticFunction("Members",
                        [&registry](const std::string& name) {
                            std::vector<std::string> names;
                            // Walks from the class up to its bases, so derived members come first
                            // and a name declared at two levels appears twice; a null lookup
                            // yields an empty list.
                            for (const ClassInfo* cls = registry.find(name); cls; cls = cls->base) {
                                for (const auto& member : cls->members)
                                    names.push_back(member.name);
                            }
                            return names;
                        })
        .doc("The member names of a class and its bases.", {"className"});
}

void BaseScripts::start(State& state) {
    state.doString("require 'base.init'", "=[base scripts]");
}

}  // namespace engine::lua
