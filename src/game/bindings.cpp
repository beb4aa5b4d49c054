// The game manager's script surface and the whole system's.
#include <optional>
#include <string>

#include "core/CoreBindings.h"
#include "core/GameManager.h"
#include "core/Manager.h"
#include "engine/lua/Lua.h"
#include "game/GameBindings.h"
#include "net/NetBindings.h"
#include "resources/ResourceBindings.h"
#include "script/ScriptBindings.h"

namespace city {

using engine::lua::LuaFunction;

// Describes GameManager to the script state. Methods whose C++ signature suits scripts are bound
// directly; the lambdas adapt the others, either because the target is called as a static function
// or because an argument needs converting.
void GameBindings::bind(engine::lua::State& state) {
    state.classes()
        .define<GameManager>("GameManager")
        .staticProperty("initialize", [] { return GameManager::initialize; })
        .method("OnResourceInited", &GameManager::OnResourceInited)
        .method("CheckExtractResource", &GameManager::CheckExtractResource)
        .method("AddMask",
                [](GameManager&, int id, std::string cn, std::string name, std::string path) {
                    // Scripts pass a plain int, and the cast keeps its low 16 bits: 65537 arrives
                    // as 1.
                    GameManager::AddMask(static_cast<uint16_t>(id), std::move(cn), std::move(name),
                                         std::move(path));
                })
        .method("AddRes",
                [](GameManager&, int32_t id, std::string name, std::string path) {
                    GameManager::AddRes(id, std::move(name), std::move(path));
                })
        .method("CreateObjPool",
                [](GameManager& game, const std::string& poolName, const std::string& resPath,
                   int initSize, int maxSize, std::optional<LuaFunction> func) {
                    // A missing function becomes an empty LuaFunction, so the callback below needs
                    // no second form. The shared_ptr lets copies of the callback refer to one
                    // handle, and lets the non-mutable lambda call release() on it.
                    auto script =
                        std::make_shared<LuaFunction>(func ? std::move(*func) : LuaFunction());
                    game.CreateObjPool(poolName, resPath, initSize, maxSize,
                                       [script](const std::string& name) {
                                           // The check makes the callback do nothing for scripts
                                           // that passed no function. The handle is released right
                                           // after the call, so the script function is held for
                                           // one notification only.
                                           if (script->valid()) script->call(name);
                                           script->release();
                                       });
                })
        .method("GetPoolObject", &GameManager::GetPoolObject)
        .method("HasPool", &GameManager::HasPool)
        .method("ReturnObjectToPool", &GameManager::ReturnObjectToPool)
        .method("CaptureScreen", &GameManager::CaptureScreen);
}

// Binds the classes of the whole system into one state, with GameManager's own last.
// GameApp::install() registers this function as LuaManager's class binder.
void GameBindings::bindSystem(engine::lua::State& state) {
    CoreBindings::bind(state);
    ResourceBindings::bind(state);
    ScriptBindings::bind(state);
    NetBindings::bind(state);
    bind(state);
}

}  // namespace city
