// The script surface of the application core.
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/AppConst.h"
#include "core/Base.h"
#include "core/CoreBindings.h"
#include "core/GameManager.h"
#include "core/GameObjectPool.h"
#include "core/GlobalData.h"
#include "core/GlobalFunc.h"
#include "core/Manager.h"
#include "core/ObjectPoolManager.h"
#include "core/ThreadManager.h"
#include "core/TimerManager.h"
#include "core/Util.h"
#include "core/View.h"
#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"

namespace city {
namespace {

using engine::Object;
using engine::Placement;
using engine::Ref;
using engine::SceneObject;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;

// A script function as a native callback; the reference goes with the callback.
Util::Callback callback(std::optional<LuaFunction> function) {
    if (!function || !function->valid()) return {};
    auto shared = std::make_shared<LuaFunction>(std::move(*function));
    return [shared] { shared->call(); };
}

// A script table whose TimerUpdate method a timer entry calls.
class ScriptTimerTarget : public ITimerBehaviour {
public:
    explicit ScriptTimerTarget(LuaTable table) : table_(std::move(table)) {}
    void TimerUpdate() override { table_.callMethod("TimerUpdate"); }

private:
    LuaTable table_;
};

void bindAppConst(ClassRegistry& classes) {
    classes.define<AppConst>("AppConst")
        .staticProperty("DebugMode", [] { return AppConst::DebugMode; })
        .staticProperty("UpdateMode", [] { return AppConst::UpdateMode; })
        .staticProperty("LuaByteMode", [] { return AppConst::LuaByteMode; })
        .staticProperty("LuaBundleMode", [] { return AppConst::LuaBundleMode; })
        .staticProperty("LoadSceneByBundle", [] { return AppConst::LoadSceneByBundle; })
        .staticProperty("IsArbResource", [] { return AppConst::IsArbResource; })
        .staticProperty("IsEditModel", [] { return AppConst::IsEditModel; })
        .staticProperty("IsRtl", [] { return AppConst::IsRtl; })
        .staticProperty("AppVersion", [] { return AppConst::AppVersion; })
        .staticProperty("TimerInterval", [] { return AppConst::TimerInterval; })
        .staticProperty("GameFrameRate", [] { return AppConst::GameFrameRate; })
        .staticProperty("AppName", [] { return std::string(AppConst::AppName); })
        .staticProperty("AppPrefix", [] { return std::string(AppConst::AppPrefix); })
        .staticProperty("LuaTempDir", [] { return std::string(AppConst::LuaTempDir); })
        .staticProperty("UIDir", [] { return std::string(AppConst::UIDir); })
        .staticProperty("ExtName", [] { return std::string(AppConst::ExtName); })
        .staticProperty("AssetDir", [] { return std::string(AppConst::AssetDir); })
        .staticProperty("ExAssetDir", [] { return std::string(AppConst::ExAssetDir); })
        .staticProperty("WebUrl", [] { return std::string(AppConst::WebUrl); })
        .staticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
        .staticProperty("ResourcesRoot", &AppConst::ResourcesRoot)
        .staticProperty(
            "UserId", [] { return AppConst::UserId; },
            [](std::string id) { AppConst::UserId = std::move(id); })
        .staticProperty(
            "SocketPort", [] { return AppConst::SocketPort; },
            [](int port) { AppConst::SocketPort = port; })
        .staticProperty(
            "SocketAddress", [] { return AppConst::SocketAddress; },
            [](std::string address) { AppConst::SocketAddress = std::move(address); })
        .staticProperty("getDeviceUUID", &AppConst::getDeviceUUID)
        .staticProperty("getdeviceName", &AppConst::getdeviceName)
        .staticProperty("Channel", &AppConst::Channel)
        .staticProperty("UsePelloroSdk", &AppConst::UsePelloroSdk)
        .staticProperty("AccountServer", &AppConst::AccountServer)
        .staticProperty("AccountBackServer", &AppConst::AccountBackServer)
        .staticProperty("PaymentAddr", &AppConst::PaymentAddr)
        .staticProperty("UplaodUrl", &AppConst::UplaodUrl)
        .staticFunction("GetSupportLanguage", &AppConst::GetSupportLanguage)
        .staticFunction("GetDefaultLanguage", &AppConst::GetDefaultLanguage)
        .staticFunction("GetDeviceDefaultLanguage", &AppConst::GetDeviceDefaultLanguage)
        .staticFunction("GetUpdateUrl", &AppConst::GetUpdateUrl);
}

void bindUtilValues(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("Int", [](double v) { return Util::Int(v); })
        .staticFunction("Int", [](const std::string& v) { return Util::Int(v); })
        .staticFunction("Long", [](double v) { return Util::Long(v); })
        .staticFunction("Long", [](const std::string& v) { return Util::Long(v); })
        .staticFunction("Float", [](double v) { return Util::Float(v); })
        .staticFunction("Float", [](const std::string& v) { return Util::Float(v); })
        .staticFunction("ListString", &Util::ListString)
        .staticFunction("ListStringToList", &Util::ListStringToList)
        .staticFunction("ListStringToList",
                        [](std::vector<std::string> items) {
                            return std::make_shared<Util::StringList>(std::move(items));
                        })
        .staticFunction("NewStringDict", &Util::NewStringDict)
        .staticFunction("NewIntDict", &Util::NewIntDict)
        .staticFunction("GetObjectFromDict",
                        [](const Util::StringDict& dict, const std::string& key) {
                            return Util::GetObjectFromDict(dict, key);
                        })
        .staticFunction("GetObjectFromDict",
                        [](const Util::IntDict& dict, const std::string& key) {
                            return Util::GetObjectFromDict(dict, key);
                        })
        .staticFunction("GetObjectFromDict",
                        [](const LuaTable& dict, const std::string& key) {
                            engine::lua::Value value = dict.get(key);
                            if (value.isNil())
                                throw std::out_of_range("The given key '" + key +
                                                        "' was not present in the dictionary.");
                            return value;
                        })
        .staticFunction("GetListFromDict",
                        [](const LuaTable& dict, const std::string& key) { return dict.get(key); })
        .staticFunction("Uid", &Util::Uid)
        .staticFunction("Random", [](int min, int max) { return Util::Random(min, max); })
        .staticFunction("Random", [](float min, float max) { return Util::Random(min, max); })
        .staticFunction("GetTime", &Util::GetTime)
        .staticFunction("GetFieldChecker", [](const Object* instance, const std::string& name) {
            return Util::GetFieldChecker(instance, name);
        });
}

void bindUtilScene(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("Child",
                        [](SceneObject* go, const std::string& path) {
                            return Ref<SceneObject>(Util::Child(go, path));
                        })
        .staticFunction("Child",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(Util::Child(go, path));
                        })
        .staticFunction("Peer",
                        [](SceneObject* go, const std::string& path) {
                            return Ref<SceneObject>(Util::Peer(go, path));
                        })
        .staticFunction("Peer",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(Util::Peer(go, path));
                        })
        .staticFunction("ClearChild", [](SceneObject* go) { Util::ClearChild(go); });
}

void bindUtilFiles(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("md5", &Util::md5)
        .staticFunction("md5file", &Util::md5file)
        .staticFunction("ConvertToUtf8Str", &Util::ConvertToUtf8Str)
        .staticFunction("SystemFontName", &Util::SystemFontName)
        .staticFunction("FileExists", &Util::FileExists)
        .staticFunction("DirExists", &Util::DirExists)
        .staticFunction("FileDelete", &Util::FileDelete)
        .staticFunction("DelDir", &Util::DelDir)
        .staticFunction("MakePathExist", &Util::MakePathExist)
        .staticFunction("CopyDir", &Util::CopyDir)
        .staticFunction("GetFileText", &Util::GetFileText)
        .staticFunction("GetFileLength", &Util::GetFileLength)
        .staticFunction("GetFileContent", &Util::GetFileContent)
        .staticFunction("PrintLogToFile", &Util::PrintLogToFile)
        .staticProperty("DataPath", &Util::DataPath)
        .staticFunction("GetRelativePath", &Util::GetRelativePath)
        .staticFunction("LoadExAssetsConfig", &Util::LoadExAssetsConfig)
        .staticFunction("isExAssetResource", &Util::isExAssetResource)
        .staticProperty("NetAvailable", &Util::NetAvailable)
        .staticProperty("IsWifi", &Util::IsWifi)
        .staticFunction("PlatformID", &Util::PlatformID)
        .staticFunction("Log", &Util::Log)
        .staticFunction("LogWarning", &Util::LogWarning)
        .staticFunction("LogError", &Util::LogError)
        .staticFunction("ClearMemory", &Util::ClearMemory)
        .staticFunction("CheckEnvironment", &Util::CheckEnvironment);
}

void bindUtilTweens(engine::lua::ClassBuilder<Util>& util) {
    using engine::tween::Tween;
    util.staticFunction("DOMove",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return Util::DOMove(t, end, duration, callback(std::move(f)));
                        })
        .staticFunction(
            "DOShakePosition",
            [](Placement& t, float duration, glm::vec3 strength, int vibrato, float randomness,
               bool snapping, bool fadeOut) -> std::shared_ptr<Tween> {
                return Util::DOShakePosition(t, duration, strength, vibrato, randomness, snapping,
                                             fadeOut);
            })
        .staticFunction("DORotate",
                        [](Placement& t, glm::vec3 end, float duration) -> std::shared_ptr<Tween> {
                            return Util::DORotate(t, end, duration);
                        })
        .staticFunction("DOBlendableMoveBy",
                        [](Placement& t, glm::vec3 by, float duration,
                           std::optional<bool> snapping) -> std::shared_ptr<Tween> {
                            return Util::DOBlendableMoveBy(t, by, duration,
                                                           snapping.value_or(false));
                        })
        .staticFunction("DOBlendableRotateBy",
                        [](Placement& t, glm::vec3 by, float duration) -> std::shared_ptr<Tween> {
                            return Util::DOBlendableRotateBy(t, by, duration);
                        })
        .staticFunction("DOScale",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return Util::DOScale(t, end, duration, callback(std::move(f)));
                        })
        .staticFunction("DOOrthoSize",
                        [](engine::Camera& camera, int end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return Util::DOOrthoSize(camera, end, duration, callback(std::move(f)));
                        })
        .staticFunction("DOComplete", [](Object& target) { Util::DOComplete(target); })
        .staticFunction("DOKill", [](Object& target, std::optional<bool> complete) {
            return Util::DOKill(target, complete.value_or(false));
        });
}

// The tweens the shortcuts return, for scripts that end them early.
void bindTween(ClassRegistry& classes) {
    using engine::tween::Tween;
    if (classes.find(typeid(Tween))) return;
    classes.define<Tween>("Tween")
        .property("isActive", &Tween::isActive)
        .property("isComplete", &Tween::isComplete)
        .property("duration", &Tween::duration)
        .method(
            "Kill",
            [](Tween& t, std::optional<bool> complete) { return t.kill(complete.value_or(false)); })
        .method("Complete",
                [](Tween& t, std::optional<bool> withCallbacks) {
                    t.complete(withCallbacks.value_or(true));
                })
        .method("SetDelay", [](Tween& t, float seconds) { t.setDelay(seconds); })
        .method("SetEase",
                [](Tween& t, int ease) { t.setEase(engine::tween::easeFromIndex(ease)); })
        .method(
            "OnComplete",
            [](Tween& t, std::optional<LuaFunction> f) { t.onComplete(callback(std::move(f))); })
        .method("OnUpdate",
                [](Tween& t, std::optional<LuaFunction> f) { t.onUpdate(callback(std::move(f))); });
}

template <class List>
void bindList(ClassRegistry& classes, const char* name) {
    using T = std::remove_cvref_t<decltype(std::declval<List>().get_Item(0))>;
    classes.define<List>(name)
        .template constructor<>()
        .property("Count", &List::Count)
        .method("Add", &List::Add)
        .method("Insert", &List::Insert)
        .method("Remove", &List::Remove)
        .method("RemoveAt", &List::RemoveAt)
        .method("Contains", &List::Contains)
        .method("IndexOf", &List::IndexOf)
        .method("Clear", &List::Clear)
        .method("get_Item", [](const List& l, int i) -> T { return l.get_Item(i); })
        .method("set_Item", &List::set_Item)
        .method("ToTable", [](const List& l) { return l.items(); });
}

template <class Dict>
void bindDictionary(ClassRegistry& classes, const char* name) {
    using V = std::remove_cvref_t<decltype(std::declval<Dict>().get_Item(""))>;
    classes.define<Dict>(name)
        .template constructor<>()
        .property("Count", &Dict::Count)
        .method("Add", &Dict::Add)
        .method("Remove", &Dict::Remove)
        .method("ContainsKey", &Dict::ContainsKey)
        .method("Clear", &Dict::Clear)
        .method("get_Item",
                [](const Dict& d, const std::string& key) -> V { return d.get_Item(key); })
        .method("set_Item", &Dict::set_Item)
        .method("TryGetValue", &Dict::TryGetValue)
        .method("Keys", &Dict::Keys)
        .method("ToTable", [](const Dict& d) { return d.values(); });
}

void bindUtil(ClassRegistry& classes) {
    bindList<Util::StringList>(classes, "StringList");
    bindDictionary<Util::StringDict>(classes, "StringDict");
    bindDictionary<Util::IntDict>(classes, "IntDict");
    auto util = classes.define<Util>("Util");
    bindUtilValues(util);
    bindUtilScene(util);
    bindUtilFiles(util);
    bindUtilTweens(util);
    classes.define<GlobalData>("GlobalData")
        .staticFunction("GetRoleState", [](std::optional<std::string> stateName) {
            // No name is the default state, as an unknown name is.
            return stateName ? GlobalData::GetRoleState(*stateName) : 0;
        });
    classes.define<GlobalFunc>("GlobalFunc")
        .staticFunction("SecondToTime", &GlobalFunc::SecondToTime);
}

void bindBases(ClassRegistry& classes) {
    classes.define<Base>("Base")
        .base<engine::SwitchableComponent>()
        .property("LuaManager", [](Base& b) { return Ref<Manager>(b.luaManager()); })
        .property("ResManager", [](Base& b) { return Ref<Manager>(b.resManager()); })
        .property("NetManager", [](Base& b) { return Ref<Manager>(b.netManager()); })
        .property("SoundManager", [](Base& b) { return Ref<Manager>(b.soundManager()); })
        .property("TimerManager", [](Base& b) { return Ref<TimerManager>(b.timerManager()); })
        .property("ThreadManager", [](Base& b) { return Ref<ThreadManager>(b.threadManager()); })
        .property("ObjectPoolManager",
                  [](Base& b) { return Ref<ObjectPoolManager>(b.objectPoolManager()); });
    classes.define<Manager>("Manager").base<Base>();
    classes.define<View>("View").base<Base>();
    classes.define<GameManager>("GameManager").base<Manager>();
}

void bindPools(ClassRegistry& classes) {
    classes.define<GameObjectPool>("GameObjectPool")
        .property("poolName", &GameObjectPool::poolName)
        .property("maxSize", &GameObjectPool::maxSize)
        .property("poolSize", &GameObjectPool::poolSize)
        .method("GetNextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.GetNextAvailableObject()); })
        .method("NextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.NextAvailableObject()); })
        .method("ReturnObjectToPool", [](GameObjectPool& p, const std::string& pool,
                                         SceneObject& obj) { p.ReturnObjectToPool(pool, obj); });
    classes.define<ObjectPoolManager>("ObjectPoolManager")
        .base<Manager>()
        .method("CreatePool", &ObjectPoolManager::CreatePool)
        .method("GetPool", &ObjectPoolManager::GetPool)
        .method("Get", [](ObjectPoolManager& m,
                          const std::string& name) { return Ref<SceneObject>(m.Get(name)); })
        .method("Release", &ObjectPoolManager::Release);
}

void bindTimers(ClassRegistry& classes) {
    classes.define<TimerInfo>("TimerInfo")
        .constructor([](std::string className, LuaTable target) {
            return std::make_shared<TimerInfo>(
                std::move(className), std::make_shared<ScriptTimerTarget>(std::move(target)));
        })
        .property("className", &TimerInfo::className)
        .field("tick", &TimerInfo::tick)
        .field("stop", &TimerInfo::stop)
        .field("delete", &TimerInfo::deleted);
    auto shared = [](TimerInfo& info) { return info.shared_from_this(); };
    classes.define<TimerManager>("TimerManager")
        .base<Manager>()
        .method("StartTimer", &TimerManager::StartTimer)
        .method("StopTimer", &TimerManager::StopTimer)
        .property("Interval", &TimerManager::Interval, &TimerManager::setInterval)
        .method("AddTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.AddTimerEvent(shared(info)); })
        .method("RemoveTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.RemoveTimerEvent(shared(info)); })
        .method("StopTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.StopTimerEvent(shared(info)); })
        .method("ResumeTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.ResumeTimerEvent(shared(info)); });
}

void bindThreads(ClassRegistry& classes) {
    classes.define<ThreadEvent>("ThreadEvent")
        .constructor<>()
        .field("Key", &ThreadEvent::Key)
        .field("evParams", &ThreadEvent::evParams);
    classes.define<NotiData>("NotiData")
        .property("evName", [](const NotiData& d) { return d.evName; })
        .property("evParam", [](const NotiData& d) -> std::optional<std::string> {
            if (const auto* text = std::any_cast<std::string>(&d.evParam)) return *text;
            return std::nullopt;
        });
    classes.define<ThreadManager>("ThreadManager")
        .base<Manager>()
        .method("AddEvent",
                [](ThreadManager& m, const ThreadEvent& ev, std::optional<LuaFunction> func) {
                    ThreadManager::Callback call;
                    if (func && func->valid()) {
                        auto shared = std::make_shared<LuaFunction>(std::move(*func));
                        // Scripts may keep the notification; they get their own copy.
                        call = [shared](const NotiData& data) {
                            shared->call(std::make_shared<NotiData>(data));
                        };
                    }
                    m.AddEvent(ev, std::move(call));
                });
}

}  // namespace

void CoreBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindAppConst(classes);
    bindUtil(classes);
    bindTween(classes);
    bindBases(classes);
    bindPools(classes);
    bindTimers(classes);
    bindThreads(classes);
    // ClearMemory collects this state's garbage for as long as the state lives.
    Util::setScriptCollector([&state] { state.collectGarbage(); });
    state.keep(std::shared_ptr<void>(nullptr, [](void*) { Util::setScriptCollector({}); }));
}

}  // namespace city
