/*
 * Runs the script side of the game, from making the interpreter to closing it. InitPatcher runs
 * Init, opens the start-up bundles, calls the update script's Main and then attaches the frame
 * driver; InitStart relies on the interpreter and loader this leaves behind and goes on to the
 * main script. Close ends driver, interpreter and bundles, after which InitPatcher can run again.
 * Calls that need an interpreter either throw through state() or quietly do nothing when lua_ is
 * null.
 */
#include "script/LuaManager.h"

#include <stdexcept>

#include "core/config/AppConst.h"
#include "core/config/Settings.h"
#include "core/util/MemoryCollector.h"
#include "engine/assets/AssetBundle.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/NativeModules.h"
#include "engine/lua/ScriptRoutines.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/settings/SettingsBindings.h"
#include "script/LuaLog.h"
#include "script/ScriptsReady.h"

namespace city {
namespace {

// Built on first use, so a binder can be set before this file's own statics would exist. Until one
// is set it is empty, and bindClasses skips it.
LuaManager::ClassBinder& classBinder() {
    static LuaManager::ClassBinder binder;
    return binder;
}

}  // namespace

// Takes effect with the next bindClasses; an interpreter that is already bound keeps its classes.
void LuaManager::setClassBinder(ClassBinder binder) {
    classBinder() = std::move(binder);
}

std::vector<std::string> LuaManager::startUpBundles() {
    std::vector<std::string> names = {"lua/lua_update", "lua/lua_info"};
    for (const auto& own : engine::lua::BaseScripts::bundles())
        names.push_back(own.name);
    return names;
}

// Kept as a handle: InitPatcher sees null both when no object had the tag and when the splash was
// destroyed in between.
void LuaManager::awake() {
    splash_ = engine::Ref<engine::SceneObject>(engine::SceneObject::findByTag("Splash"));
}

void LuaManager::onDestroy() {
    Close();
}

engine::lua::State& LuaManager::state() {
    if (!lua_) throw std::logic_error("the script host has no interpreter");
    return *lua_;
}

// From the first wait on, lua() is non-null although libraries and bindings are still to come, so
// a non-null interpreter does not show that Init has finished.
engine::Routine LuaManager::Init() {
    loader_ = std::make_shared<LuaLoader>();
    loader_->beZip = AppConst::LuaBundleMode;
    lua_ = std::make_unique<engine::lua::State>();
    lua_->setReader(loader_);
    // Closing the interpreter from inside one of its own calls would pull it
    // from under that call.
    lua_->protectFromScripts(*this);
    co_await engine::nextFrame();
    engine::lua::NativeModules::open(lua_->raw());
    co_await bindClasses();
    engine::lua::ScriptRoutines::registerWith(*lua_, *this);
    LuaLog::OpenLibs(*lua_);
    // The collector may outlive this manager, so the callback holds a handle and does nothing once
    // the manager is gone.
    MemoryCollector::setScriptCollector([host = engine::Ref<LuaManager>(this)] {
        if (host) host->LuaGC();
    });
}

// Spread over frames, as a long binding would be.
engine::Routine LuaManager::bindClasses() {
    engine::lua::BaseScripts::install(*lua_);
    engine::SceneBindings::bind(*lua_);
    // Looked up once per interpreter: a store created later stays unbound until the next Init.
    if (engine::SettingsStore* store = Settings::store())
        engine::SettingsBindings::bind(*lua_, *store);
    co_await engine::nextFrame();
    // The application's classes come last, when the engine's own bindings are in place.
    if (classBinder()) classBinder()(*lua_);
}

engine::Routine LuaManager::InitPatcher() {
    co_await Init();
    loader_->addSearchPath((engine::Runtime::current().host().dataDirectory() / "lua").string());
    if (loader_->beZip) {
        for (const std::string& name : startUpBundles())
            loader_->AddBundle(name, false);
    }
    // Must follow the bundles: in bundle mode startUpBundles has just opened those that
    // BaseScripts lists.
    engine::lua::BaseScripts::start(*lua_);

    DoFile("Update/Patcher.lua");
    {
        // The block drops the reference to Main before the routine can suspend below, so it is not
        // held across a frame in which Close might end the interpreter.
        engine::lua::LuaFunction main = lua_->getFunction("Main");
        if (!main.valid()) throw engine::lua::Error("Update/Patcher.lua defines no function Main");
        main.call(AppConst::GetDefaultLanguage());
    }

    if (engine::SceneObject* splash = splash_.get()) {
        splash->setActive(false);
        engine::destroy(*splash);
        co_await engine::nextFrame();
    }
    // The driver comes last, so that it sends no frame events to scripts before the update
    // script's Main has returned.
    loop_ = engine::Ref<engine::lua::FrameDriver>(
        sceneObject().addComponent<engine::lua::FrameDriver>());
    loop_->start(*lua_);
}

void LuaManager::requireStarted(const char* step) const {
    if (!lua_ || !loader_) {
        throw std::logic_error(std::string("LuaManager:") + step +
                               " needs a started script host (its interpreter and script "
                               "loader come from InitPatcher)");
    }
}

engine::Routine LuaManager::InitStart() {
    requireStarted("InitStart");
    if (loader_->beZip) loader_->AddBundle();
    // Components waiting in MyLuaBehaviour load their modules on this signal, so it comes after
    // the bundles are open.
    ScriptsReady::announce();
    DoFile("Main.lua");
    // Both start scripts use the global name Main. The lookup has to follow DoFile, which lets
    // Main.lua put its own in place of the patcher's.
    engine::lua::LuaFunction main = lua_->getFunction("Main");
    if (!main.valid()) throw engine::lua::Error("Main.lua defines no function Main");
    main.call();
    // Nothing above waits, so this statement is what makes the function a coroutine.
    co_return;
}

// Restart and close share pendingChange_. A restart counts as pending until its InitPatcher has
// ended, so a close asked for during those frames is dropped too.
void LuaManager::InitPatcherAtNextFrame() {
    if (!pendingChange_.running()) pendingChange_ = startRoutine(restartAtNextFrame());
}

void LuaManager::CloseAtNextFrame() {
    if (!pendingChange_.running()) pendingChange_ = startRoutine(closeAtNextFrame());
}

// A new interpreter replaces the one the request came from, so that one is
// closed first, as the game manager's restart does.
engine::Routine LuaManager::restartAtNextFrame() {
    co_await engine::nextFrame();
    Close();
    co_await InitPatcher();
}

engine::Routine LuaManager::closeAtNextFrame() {
    co_await engine::nextFrame();
    Close();
}

LuaManager::Values LuaManager::DoFile(const std::string& filename) {
    return state().doFile(filename);
}

LuaManager::Values LuaManager::DoString(const std::string& chunk) {
    return state().doString(chunk);
}

// Finds out by reading the script through the interpreter's reader, so it costs a read; false
// without an interpreter.
bool LuaManager::DoExists(const std::string& fileName) {
    return lua_ && lua_->readScript(fileName).has_value();
}

engine::lua::LuaFunction LuaManager::findFunction(const std::string& funcName) {
    if (!lua_) return {};
    return lua_->getFunction(funcName);
}

// Turns a run-time count into the compile-time one CallFunction needs: two values take case 2 and
// become CallFunction(funcName, a[0], a[1]). The cases must keep pace with kMaxArguments. Six
// values throw even when the function does not exist.
std::optional<LuaManager::Values> LuaManager::CallFunctionWith(const std::string& funcName,
                                                               const Values& a) {
    switch (a.size()) {
        case 0:
            return CallFunction(funcName);
        case 1:
            return CallFunction(funcName, a[0]);
        case 2:
            return CallFunction(funcName, a[0], a[1]);
        case 3:
            return CallFunction(funcName, a[0], a[1], a[2]);
        case 4:
            return CallFunction(funcName, a[0], a[1], a[2], a[3]);
        case 5:
            return CallFunction(funcName, a[0], a[1], a[2], a[3], a[4]);
        default:
            throw std::invalid_argument("CallFunction takes at most five arguments");
    }
}

engine::lua::LuaTable LuaManager::GetLuaTable(const std::string& fullPath) {
    return state().getTable(fullPath);
}

void LuaManager::LuaGC() {
    if (lua_) lua_->collectGarbage();
}

void LuaManager::ReLoadBundle(const std::string& bundleName, bool fromPkg) {
    if (!loader_) return;
    loader_->RemoveBundle(bundleName);
    loader_->AddBundle(bundleName, fromPkg);
}

void LuaManager::UnloadAllAssetBundles() {
    engine::AssetBundle::unloadAllAssetBundles(false);
    if (loader_) loader_->clearBundles();
}

// Each step checks for null, so a second call, such as onDestroy after CloseAtNextFrame, finds
// nothing left to end. The driver goes first and at once, or it could still send a frame event to
// a closed interpreter.
void LuaManager::Close() {
    if (engine::lua::FrameDriver* driver = loop_.get()) engine::destroyNow(*driver);
    loop_.reset();
    if (lua_) {
        // Unhooked before the interpreter closes, so no collection reaches it half closed.
        MemoryCollector::setScriptCollector({});
        lua_->close();
    }
    lua_.reset();
    // The script bundles were opened for this interpreter; a new one (a
    // restarted preparation) opens them again and could not while they stay.
    if (loader_) {
        for (const auto& [key, bundle] : loader_->bundles())
            if (bundle) bundle->unload(false);
    }
    loader_.reset();
    ScriptsReady::renew();
}

}  // namespace city
