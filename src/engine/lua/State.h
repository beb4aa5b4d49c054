#pragma once

#include "engine/lua/Call.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaTable.h"
#include "engine/lua/ScriptReader.h"
#include "engine/lua/StateCore.h"
#include "engine/lua/Value.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::lua {

class ClassRegistry;

// One LuaJIT interpreter with the standard libraries, the class registry and
// a require that asks the script reader before the loose-file search paths.
class State {
public:
    static constexpr const char* kChunkName = "=[chunk]";

    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The State owning L (or one of its threads).
    static State& from(lua_State* L);

    void close();
    bool isOpen() const { return L_ != nullptr; }
    lua_State* raw() const { return L_; }
    const std::shared_ptr<StateCore>& core() const { return core_; }
    ClassRegistry& classes() { return *classes_; }

    // Runs a chunk; its results come back. Errors throw Error.
    std::vector<Value> doString(std::string_view chunk, const std::string& chunkName = kChunkName);
    // The same with `arguments` as the chunk's `...`, as the standalone interpreter passes them.
    std::vector<Value> doString(std::string_view chunk, const std::string& chunkName,
                                const std::vector<std::string>& arguments);
    // Runs a script file found through the reader or the search paths.
    std::vector<Value> doFile(const std::string& fileName);

    // The value at a global name or dotted path ("a.b.c"); nil when missing.
    Value get(std::string_view path);
    // The function or table at a path; an invalid reference (and a log line) when missing.
    LuaFunction getFunction(std::string_view path);
    LuaTable getTable(std::string_view path);
    // Calls the function at a path; throws Error when there is none.
    template <class... Args>
    std::vector<Value> call(std::string_view path, const Args&... args) {
        return detail::finish(pushCallable(path), 0, args...);
    }
    template <class R, class... Args>
    R callAs(std::string_view path, const Args&... args) {
        return detail::finishAs<R>(pushCallable(path), 0, args...);
    }

    // Keeps a helper alive as long as the state (script routines, bindings' context).
    void keep(std::shared_ptr<void> helper) { kept_.push_back(std::move(helper)); }

    // The object (or component) that hosts this interpreter: scripts' own
    // destroy calls refuse it, its object and the objects above it.
    void protectFromScripts(engine::Object& host);
    // Throws std::logic_error when destroying `target` would take a host with it.
    void checkDestroyable(const engine::Object& target) const;

    // The script module loader: require(name)'s value; errors throw Error.
    Value require(const std::string& name);

    void collectGarbage();
    // Bytes the interpreter holds.
    std::size_t memoryInUse() const;

    void setReader(std::shared_ptr<ScriptReader> reader) { reader_ = std::move(reader); }
    ScriptReader* reader() const { return reader_.get(); }
    void addSearchPath(std::string directory);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    // Reader first, then each search path; none when no one has it.
    std::optional<std::string> readScript(const std::string& fileName) const;

private:
    static int requireLoader(lua_State* L);
    static int findAndLoad(lua_State* L);
    void installRequire();
    detail::CallFrame pushCallable(std::string_view path);
    // Loads a chunk and runs it, returning its results.
    std::vector<Value> run(std::string_view source, const std::string& chunkName,
                           const std::vector<std::string>& arguments = {});

    lua_State* L_ = nullptr;
    std::shared_ptr<StateCore> core_;
    std::unique_ptr<ClassRegistry> classes_;
    std::shared_ptr<ScriptReader> reader_;
    std::vector<std::string> searchPaths_;
    std::vector<std::shared_ptr<void>> kept_;
    std::vector<engine::Ref<engine::Object>> hosts_;
};

}  // namespace engine::lua
