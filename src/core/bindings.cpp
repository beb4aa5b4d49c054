// The script surface of the application core.
#include <any>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/CoreBindings.h"
#include "core/config/AppConst.h"
#include "core/pools/GameObjectPool.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/AppFacade.h"
#include "core/startup/Base.h"
#include "core/startup/GameManager.h"
#include "core/startup/Manager.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Message.h"
#include "core/startup/Services.h"
#include "core/startup/View.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "core/util/DeviceInfo.h"
#include "core/util/Files.h"
#include "core/util/GlobalData.h"
#include "core/util/GlobalFunc.h"
#include "core/util/LooseAssets.h"
#include "core/util/MemoryCollector.h"
#include "core/util/ScenePaths.h"
#include "core/util/ScriptLogging.h"
#include "core/util/ScriptValues.h"
#include "core/util/TextDigests.h"
#include "core/util/TweenShortcuts.h"
#include "core/util/Util.h"
#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenBindings.h"

namespace city {
namespace {

using engine::Object;
using engine::Placement;
using engine::Ref;
using engine::SceneObject;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;

// Tween callbacks may run many times (every update), so the function stays
// held until the tween goes.
TweenShortcuts::Callback callback(std::optional<LuaFunction> function) {
    return engine::lua::callback<>(std::move(function), engine::lua::Calls::Every);
}

// A script table whose TimerUpdate method a timer entry calls.
class ScriptTimerTarget : public ITimerBehaviour {
public:
    explicit ScriptTimerTarget(LuaTable table) : table_(std::move(table)) {}
    void TimerUpdate() override { table_.callMethod("TimerUpdate"); }

    const LuaTable& table() const { return table_; }

private:
    LuaTable table_;
};

// A message body or notification parameter as scripts see it: text, numbers,
// flags and script values come back as they went in; anything else is nil.
engine::lua::Value scriptValueOf(const std::any& value) {
    using engine::lua::Value;
    if (const auto* text = std::any_cast<std::string>(&value)) return Value(*text);
    if (const auto* number = std::any_cast<double>(&value)) return Value(*number);
    if (const auto* number = std::any_cast<int>(&value)) return Value(*number);
    if (const auto* flag = std::any_cast<bool>(&value)) return Value(*flag);
    if (const auto* script = std::any_cast<std::shared_ptr<Value>>(&value))
        return (*script)->copy();
    return Value();
}

std::any nativeValueOf(const std::optional<engine::lua::Value>& value) {
    using Kind = engine::lua::Value::Kind;
    if (!value || value->isNil()) return {};
    switch (value->kind()) {
        case Kind::String:
            return value->asString();
        case Kind::Number:
            return value->asNumber();
        case Kind::Boolean:
            return value->asBool();
        default:
            return std::make_shared<engine::lua::Value>(value->copy());
    }
}

void bindAppConst(ClassRegistry& classes) {
    classes.define<AppConst>("AppConst")
        .doc("The build's configuration and channel facts, fixed for a run unless said otherwise.")
        .staticProperty("DebugMode", [] { return AppConst::DebugMode; })
        .doc("True in a debug build: scripts may log more.")
        .staticProperty("UpdateMode", [] { return AppConst::UpdateMode; })
        .doc("True when start-up checks the server for newer resources.")
        .staticProperty("LuaByteMode", [] { return AppConst::LuaByteMode; })
        .doc("True when scripts are shipped as compiled bytecode.")
        .staticProperty("LuaBundleMode", [] { return AppConst::LuaBundleMode; })
        .doc(
            "True when scripts are read from the package's script bundles, false when read as "
            "loose files.")
        .staticProperty("LoadSceneByBundle", [] { return AppConst::LoadSceneByBundle; })
        .doc("True when scenes are loaded from bundles.")
        .staticProperty("IsArbResource", [] { return AppConst::IsArbResource; })
        .doc("True when the build ships the Arabic resources.")
        .staticProperty("IsEditModel", [] { return AppConst::IsEditModel; })
        .doc("True when running in the editor layout (loose files beside the program).")
        .staticProperty("IsRtl", [] { return AppConst::IsRtl; })
        .doc("True when the current language is written right to left.")
        .staticProperty("AppVersion", [] { return AppConst::AppVersion; })
        .doc("The application's version number.")
        .staticProperty("TimerInterval", [] { return AppConst::TimerInterval; })
        .doc("Seconds between runs of the timer manager.")
        .staticProperty("GameFrameRate", [] { return AppConst::GameFrameRate; })
        .doc("The frame rate the game asks for.")
        .staticProperty("AppName", [] { return std::string(AppConst::AppName); })
        .doc("The application's name.")
        .staticProperty("AppPrefix", [] { return std::string(AppConst::AppPrefix); })
        .doc("The prefix of the application's own names (its name and an underscore).")
        .staticProperty("LuaTempDir", [] { return std::string(AppConst::LuaTempDir); })
        .doc("The folder name for scripts extracted at run time.")
        .staticProperty("UIDir", [] { return std::string(AppConst::UIDir); })
        .doc("The folder name of UI packages.")
        .staticProperty("ExtName", [] { return std::string(AppConst::ExtName); })
        .doc("The file extension of bundles.")
        .staticProperty("AssetDir", [] { return std::string(AppConst::AssetDir); })
        .doc("The folder name of the package's bundles.")
        .staticProperty("ExAssetDir", [] { return std::string(AppConst::ExAssetDir); })
        .doc("The folder name of extra bundles outside the package.")
        .staticProperty("WebUrl", [] { return std::string(AppConst::WebUrl); })
        .doc("The address resources are updated from.")
        .staticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
        .doc("The folder of the framework's own files.")
        .staticProperty("ResourcesRoot", &AppConst::ResourcesRoot)
        .doc("The folder of the game's resources.")
        .staticProperty(
            "UserId", [] { return AppConst::UserId; },
            [](std::string id) { AppConst::UserId = std::move(id); })
        .doc("The logged-in user's id; scripts set it after login.")
        .staticProperty(
            "SocketPort", [] { return AppConst::SocketPort; },
            [](int port) { AppConst::SocketPort = port; })
        .doc("The game server's port; scripts may set it before connecting.")
        .staticProperty(
            "SocketAddress", [] { return AppConst::SocketAddress; },
            [](std::string address) { AppConst::SocketAddress = std::move(address); })
        .doc("The game server's address; scripts may set it before connecting.")
        .staticProperty("getDeviceUUID", &AppConst::getDeviceUUID)
        .doc("This device's unique id.")
        .staticProperty("getdeviceName", &AppConst::getdeviceName)
        .doc("This device's name.")
        .staticProperty("Channel", &AppConst::Channel)
        .doc("The distribution channel number this build reports.")
        .staticProperty("UsePelloroSdk", &AppConst::UsePelloroSdk)
        .doc("1 when the channel's partner SDK is used, else 0.")
        .staticProperty("AccountServer", &AppConst::AccountServer)
        .doc("The account server's address for this channel.")
        .staticProperty("AccountBackServer", &AppConst::AccountBackServer)
        .doc("The account server's fallback address.")
        .staticProperty("PaymentAddr", &AppConst::PaymentAddr)
        .doc("The payment server's address for this channel.")
        .staticProperty("UplaodUrl", &AppConst::UplaodUrl)
        .doc("The address files are uploaded to for this channel.")
        .staticFunction("GetSupportLanguage", &AppConst::GetSupportLanguage)
        .doc("The languages the game supports, comma-separated codes.")
        .staticFunction("GetDefaultLanguage", &AppConst::GetDefaultLanguage)
        .doc(
            "The language to start in: the stored choice, else the device's if supported, else "
            "English.")
        .staticFunction("GetDeviceDefaultLanguage", &AppConst::GetDeviceDefaultLanguage)
        .doc("The device's language code, mapped to a supported one.")
        .staticFunction("GetUpdateUrl", &AppConst::GetUpdateUrl)
        .doc("The address to download resource updates from.");
}

void bindUtilValues(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("Int", [](double v) { return ScriptValues::Int(v); })
        .doc("The value as an integer (fractions dropped); a text that is not a number gives 0.",
             {"value"})
        .staticFunction("Int", [](const std::string& v) { return ScriptValues::Int(v); })
        .staticFunction("Long", [](double v) { return ScriptValues::Long(v); })
        .doc(
            "The value as a 64-bit integer (fractions dropped); a text that is not a number gives "
            "0.",
            {"value"})
        .staticFunction("Long", [](const std::string& v) { return ScriptValues::Long(v); })
        .staticFunction("Float", [](double v) { return ScriptValues::Float(v); })
        .doc("The value as a number; a text that is not a number gives 0.", {"value"})
        .staticFunction("Float", [](const std::string& v) { return ScriptValues::Float(v); })
        .staticFunction("ListString", &ScriptValues::ListString)
        .doc("A new empty string list.")
        .staticFunction("ListStringToList", &ScriptValues::ListStringToList)
        .doc("A string list holding the given strings.")
        .staticFunction("ListStringToList",
                        [](std::vector<std::string> items) {
                            return std::make_shared<ScriptValues::StringList>(std::move(items));
                        })
        .staticFunction("NewStringDict", &ScriptValues::NewStringDict)
        .doc("A new empty table of strings by key.")
        .staticFunction("NewIntDict", &ScriptValues::NewIntDict)
        .doc("A new empty table of integers by key.")
        .staticFunction("GetObjectFromDict",
                        [](const ScriptValues::StringDict& dict, const std::string& key) {
                            return ScriptValues::GetObjectFromDict(dict, key);
                        })
        .doc("The value of a key in a table, or nil.", {"dict", "key"})
        .staticFunction("GetObjectFromDict",
                        [](const ScriptValues::IntDict& dict, const std::string& key) {
                            return ScriptValues::GetObjectFromDict(dict, key);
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
        .doc("The list stored under a key in a table, or nil.", {"dict", "key"})
        .staticFunction("Uid", &ScriptValues::Uid)
        .doc("The text with the user id appended, a per-user key.", {"key"})
        .staticFunction("Random", [](int min, int max) { return ScriptValues::Random(min, max); })
        .doc("A random number from min to max (integers: max excluded).", {"min", "max"})
        .staticFunction("Random",
                        [](float min, float max) { return ScriptValues::Random(min, max); })
        .staticFunction("GetTime", &ScriptValues::GetTime)
        .doc("Milliseconds since the epoch.")
        .staticFunction("GetFieldChecker",
                        [](const Object* instance, const std::string& name) {
                            return ScriptValues::GetFieldChecker(instance, name);
                        })
        .doc("True when the object has the named field with a value.", {"object", "field"});
}

void bindUtilScene(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("Child",
                        [](SceneObject* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Child(go, path));
                        })
        .doc("The descendant at a path (a/b/c) below the object, or nil.", {"object", "path"})
        .staticFunction("Child",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Child(go, path));
                        })
        .staticFunction("Peer",
                        [](SceneObject* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Peer(go, path));
                        })
        .doc("The sibling of the object with the given name, or nil.", {"object", "name"})
        .staticFunction("Peer",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Peer(go, path));
                        })
        .staticFunction("ClearChild", [](SceneObject* go) { ScenePaths::ClearChild(go); })
        .doc("Destroys every child of the object.");
}

void bindUtilFiles(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("md5", &TextDigests::md5)
        .doc("The MD5 digest of a text, 32 lowercase hex digits.", {"text"})
        .staticFunction("md5file", &TextDigests::md5file)
        .doc("The MD5 digest of a file's bytes, or an empty text when it cannot be read.", {"path"})
        .staticFunction("ConvertToUtf8Str", &TextDigests::ConvertToUtf8Str)
        .doc("The text as UTF-8.")
        .staticFunction("SystemFontName", &DeviceInfo::SystemFontName)
        .doc("The name of the system font the UI falls back to.")
        .staticFunction("FileExists", &Files::FileExists)
        .doc("True when a regular file is at the path.", {"path"})
        .staticFunction("DirExists", &Files::DirExists)
        .doc("True when a folder is at the path.", {"path"})
        .staticFunction("FileDelete", &Files::FileDelete)
        .doc("Deletes a file when it exists.", {"path"})
        .staticFunction("DelDir", &Files::DelDir)
        .doc("Deletes a folder, with its contents when the flag is true.", {"path", "recursive"})
        .staticFunction("MakePathExist", &Files::MakePathExist)
        .doc("Creates the folder and its parents when missing.", {"path"})
        .staticFunction("CopyDir", &Files::CopyDir)
        .doc("Copies a folder's contents into another folder.", {"from", "to"})
        .staticFunction("GetFileText", &Files::GetFileText)
        .doc("A text file's content, or an empty text.", {"path"})
        .staticFunction("GetFileLength", &Files::GetFileLength)
        .doc("A file's size in bytes, as text.", {"path"})
        .staticFunction("GetFileContent", &Files::GetFileContent)
        .doc("A file's content as bytes, or an empty text.", {"path"})
        .staticFunction("PrintLogToFile", &Files::PrintLogToFile)
        .doc("Appends a line to a log file in the data directory.", {"file", "line"})
        .staticProperty("DataPath", &Files::DataPath)
        .doc("The writable data directory, ending in a slash.")
        .staticFunction("GetRelativePath", &Files::GetRelativePath)
        .doc("The file:/// address bundles are read from on this platform.")
        .staticFunction("LoadAsset",
                        [](const std::string& uri, std::optional<bool> withExt,
                           std::optional<std::string> resRoot) {
                            return Ref<Object>(LooseAssets::LoadAsset(uri, withExt.value_or(false),
                                                                      resRoot.value_or("")));
                        })
        .doc("A loose development resource; nil, as this build reads resources from bundles.",
             {"uri", "withExt", "resRoot"})
        .staticFunction("LoadAllAsset",
                        [](const std::string& uri, std::optional<bool> withExt,
                           std::optional<std::string> resRoot) {
                            return LooseAssets::LoadAllAsset(uri, withExt.value_or(false),
                                                             resRoot.value_or(""));
                        })
        .doc("Every loose resource at the address; none in this build.",
             {"uri", "withExt", "resRoot"})
        .staticFunction("LoadSubAsset",
                        [](const std::string& uri, const std::string& subAssets,
                           std::optional<bool> withExt, std::optional<std::string> resRoot) {
                            return Ref<Object>(LooseAssets::LoadSubAsset(
                                uri, subAssets, withExt.value_or(false), resRoot.value_or("")));
                        })
        .doc("The first of LoadAllAsset's resources with that name, or nil.",
             {"uri", "subAssets", "withExt", "resRoot"})
        .staticFunction("LoadExAssetsConfig", &LooseAssets::LoadExAssetsConfig)
        .doc("Reads the list of extra bundles from a configuration text.", {"config"})
        .staticFunction("isExAssetResource", &LooseAssets::isExAssetResource)
        .doc("True when the bundle is one of the extra bundles.", {"bundle"})
        .staticProperty("NetAvailable", &DeviceInfo::NetAvailable)
        .doc("True when a network is reachable.")
        .staticProperty("IsWifi", &DeviceInfo::IsWifi)
        .doc("True when the network is a local (Wi-Fi) one.")
        .staticFunction("PlatformID", &DeviceInfo::PlatformID)
        .doc("The platform's number (0 desktop, 1 Android, 2 iOS).")
        .staticFunction("Log", &ScriptLogging::Log)
        .doc("Logs a line at info level.", {"line"})
        .staticFunction("LogWarning", &ScriptLogging::LogWarning)
        .doc("Logs a line at warning level.", {"line"})
        .staticFunction("LogError", &ScriptLogging::LogError)
        .doc("Logs a line at error level.", {"line"})
        .staticFunction("ClearMemory", &MemoryCollector::ClearMemory)
        .doc("Collects the script's garbage and unloads unused assets.")
        .staticFunction("CheckEnvironment", &DeviceInfo::CheckEnvironment)
        .doc("Always true: the runtime needs no environment check.");
}

void bindUtilTweens(engine::lua::ClassBuilder<Util>& util) {
    using engine::tween::Tween;
    util.staticFunction("DOMove",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DOMove(t, end, duration, callback(std::move(f)));
                        })
        .doc(
            "Moves the placement to a world position over the seconds, calling back on every step.",
            {"placement", "target", "seconds", "onUpdate"})
        .staticFunction(
            "DOShakePosition",
            [](Placement& t, float duration, glm::vec3 strength, int vibrato, float randomness,
               bool snapping, bool fadeOut) -> std::shared_ptr<Tween> {
                return TweenShortcuts::DOShakePosition(t, duration, strength, vibrato, randomness,
                                                       snapping, fadeOut);
            })
        .doc(
            "Shakes the position over the seconds: strength per axis, vibrato shakes, randomness "
            "in degrees, snapping to whole units, fading out.",
            {"placement", "seconds", "strength", "vibrato", "randomness", "snapping", "fadeOut"})
        .staticFunction("DORotate",
                        [](Placement& t, glm::vec3 end, float duration) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DORotate(t, end, duration);
                        })
        .doc("Turns the placement to the angles (degrees) over the seconds.",
             {"placement", "angles", "seconds"})
        .staticFunction("DOBlendableMoveBy",
                        [](Placement& t, glm::vec3 by, float duration,
                           std::optional<bool> snapping) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DOBlendableMoveBy(t, by, duration,
                                                                     snapping.value_or(false));
                        })
        .doc(
            "Moves the placement by an offset over the seconds, adding to other moves; snapping to "
            "whole units when asked.",
            {"placement", "offset", "seconds", "snapping"})
        .staticFunction("DOBlendableRotateBy",
                        [](Placement& t, glm::vec3 by, float duration) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DOBlendableRotateBy(t, by, duration);
                        })
        .doc("Turns the placement by angles (degrees) over the seconds, adding to other turns.",
             {"placement", "angles", "seconds"})
        .staticFunction("DOScale",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DOScale(t, end, duration,
                                                           callback(std::move(f)));
                        })
        .doc("Scales the placement to a local scale over the seconds, calling back on every step.",
             {"placement", "scale", "seconds", "onUpdate"})
        .staticFunction("DOOrthoSize",
                        [](engine::Camera& camera, int end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            return TweenShortcuts::DOOrthoSize(camera, end, duration,
                                                               callback(std::move(f)));
                        })
        .doc("Changes the camera's orthographic size over the seconds, calling back on every step.",
             {"camera", "size", "seconds", "onUpdate"})
        .staticFunction("DOComplete", [](Object& target) { TweenShortcuts::DOComplete(target); })
        .doc("Completes every tween of the object at once.")
        .staticFunction("DOKill",
                        [](Object& target, std::optional<bool> complete) {
                            return TweenShortcuts::DOKill(target, complete.value_or(false));
                        })
        .doc(
            "Kills every tween of the object, completing them first when asked; returns how many "
            "were playing.");
}

template <class List>
void bindList(ClassRegistry& classes, const char* name, const char* doc) {
    using T = std::remove_cvref_t<decltype(std::declval<List>().get_Item(0))>;
    classes.define<List>(name)
        .doc(doc)
        .template constructor<>()
        .doc("An empty list.")
        .property("Count", &List::Count)
        .doc("How many items it holds.")
        .method("Add", &List::Add)
        .doc("Appends an item.", {"item"})
        .method("Insert", &List::Insert)
        .doc("Inserts an item before the 0-based index.", {"index", "item"})
        .method("Remove", &List::Remove)
        .doc("Removes the first equal item; true when one was found.", {"item"})
        .method("RemoveAt", &List::RemoveAt)
        .doc("Removes the item at the 0-based index.", {"index"})
        .method("Contains", &List::Contains)
        .doc("True when an equal item is in the list.", {"item"})
        .method("IndexOf", &List::IndexOf)
        .doc("The 0-based index of the first equal item, or -1.", {"item"})
        .method("Clear", &List::Clear)
        .doc("Removes every item.")
        .method("get_Item", [](const List& l, int i) -> T { return l.get_Item(i); })
        .doc("The item at the 0-based index.", {"index"})
        .method("set_Item", &List::set_Item)
        .doc("Replaces the item at the 0-based index.", {"index", "item"})
        .method("ToTable", [](const List& l) { return l.items(); })
        .doc("The items as a Lua array.");
}

template <class Dict>
void bindDictionary(ClassRegistry& classes, const char* name, const char* doc) {
    using V = std::remove_cvref_t<decltype(std::declval<Dict>().get_Item(""))>;
    classes.define<Dict>(name)
        .doc(doc)
        .template constructor<>()
        .doc("An empty table.")
        .property("Count", &Dict::Count)
        .doc("How many keys it holds.")
        .method("Add", &Dict::Add)
        .doc("Adds a key and its value; an existing key is an error.", {"key", "value"})
        .method("Remove", &Dict::Remove)
        .doc("Removes a key; true when it was there.", {"key"})
        .method("ContainsKey", &Dict::ContainsKey)
        .doc("True when the key is there.", {"key"})
        .method("Clear", &Dict::Clear)
        .doc("Removes every key.")
        .method("get_Item",
                [](const Dict& d, const std::string& key) -> V { return d.get_Item(key); })
        .doc("The value of a key; a missing key is an error.", {"key"})
        .method("set_Item", &Dict::set_Item)
        .doc("Sets the value of a key, adding the key when missing.", {"key", "value"})
        .method("TryGetValue", &Dict::TryGetValue)
        .doc("The value of a key, or nil.", {"key"})
        .method("Keys", &Dict::Keys)
        .doc("Every key, in insertion order.")
        .method("ToTable", [](const Dict& d) { return d.values(); })
        .doc("The keys and values as a Lua table.");
}

void bindUtil(ClassRegistry& classes) {
    bindList<ScriptValues::StringList>(classes, "StringList",
                                       "A growable list of strings shared with native code.");
    bindDictionary<ScriptValues::StringDict>(
        classes, "StringDict", "A table of strings by string key, shared with native code.");
    bindDictionary<ScriptValues::IntDict>(
        classes, "IntDict", "A table of integers by string key, shared with native code.");
    auto util = classes.define<Util>("Util").doc(
        "Helpers scripts call by name: numbers, lists, files, paths, logging, tweens, bundle "
        "addresses, languages.");
    bindUtilValues(util);
    bindUtilScene(util);
    bindUtilFiles(util);
    bindUtilTweens(util);
    classes.define<GlobalData>("GlobalData")
        .doc("Game-wide values scripts read.")
        .staticFunction("GetRoleState",
                        [](std::optional<std::string> stateName) {
                            // No name is the default state, as an unknown name is.
                            return stateName ? GlobalData::GetRoleState(*stateName) : 0;
                        })
        .doc("The stored state number of a role (0 when none).", {"role"});
    classes.define<GlobalFunc>("GlobalFunc")
        .doc("Game-wide formatting helpers.")
        .staticFunction("SecondToTime", &GlobalFunc::SecondToTime)
        .doc("Seconds as a clock text, hours:minutes:seconds.");
}

void bindFacade(ClassRegistry& classes) {
    classes.define<Message>("Message")
        .doc("What commands and views receive: a name, a body and a type text.")
        .constructor([](std::string name, std::optional<engine::lua::Value> body,
                        std::optional<std::string> type) {
            return std::make_shared<Message>(std::move(name), nativeValueOf(body), std::move(type));
        })
        .doc("A message of that name, with an optional body and type.", {"name", "body", "type"})
        .property("Name", &Message::name)
        .doc("The message's name.")
        .property(
            "Body", [](const Message& m) { return scriptValueOf(m.body()); },
            [](Message& m, std::optional<engine::lua::Value> body) {
                m.setBody(nativeValueOf(body));
            })
        .doc("What it carries, or nil.")
        .property("Type", &Message::type, &Message::setType)
        .doc("Its type text, or nil.")
        .method("ToString", &Message::toString)
        .doc("\"Notification Name: \", the name, \"Body:\" and \"Type:\" on their lines.");
    classes.define<AppFacade>("AppFacade")
        .doc("The application's entry to commands, messages and managers.")
        .staticProperty("Instance", [] { return &AppFacade::instance(); })
        .doc("The one facade.")
        .method("HasCommand",
                [](AppFacade& f, const std::string& name) { return f.hasCommand(name); })
        .doc("True when a command is registered under the name.", {"commandName"})
        .method("RemoveCommand",
                [](AppFacade& f, const std::string& name) { f.removeCommand(name); })
        .doc("Forgets the command of that name.", {"commandName"})
        .method("SendMessageCommand",
                [](AppFacade& f, const std::string& name, std::optional<engine::lua::Value> body) {
                    f.sendMessageCommand(name, nativeValueOf(body));
                })
        .doc("Runs the named command, or tells the listening views, before returning.",
             {"name", "body"})
        .method(
            "GetManager",
            [](AppFacade& f, const std::string& name) { return Ref<Object>(f.getManager(name)); })
        .doc("The manager registered under the name, or nil.", {"name"})
        .method("RemoveManager",
                [](AppFacade& f, const std::string& name) { f.removeManager(name); })
        .doc("Destroys the named manager and forgets the name.", {"name"});
}

// Managers of the layers above, as scripts know them: by their names.
Ref<Manager> managerNamed(const char* name) {
    return Ref<Manager>(dynamic_cast<Manager*>(Services::find(name)));
}

void bindBases(ClassRegistry& classes) {
    bindFacade(classes);
    classes.define<Base>("Base")
        .doc("A component that reaches the game's managers.")
        .base<engine::SwitchableComponent>()
        .property("facade", [](Base& b) { return &b.facade(); })
        .doc("The application facade.")
        .method("RegisterMessage",
                [](Base& b, View* view, std::vector<std::string> names) {
                    b.registerMessage(view, names);
                })
        .doc("Makes the view hear messages of these names; an empty list does nothing.",
             {"view", "names"})
        .method("RemoveMessage",
                [](Base& b, View* view, std::vector<std::string> names) {
                    b.removeMessage(view, names);
                })
        .doc("Stops the view hearing messages of these names.", {"view", "names"})
        .property("LuaManager", [](Base&) { return managerNamed(ManagerName::Lua); })
        .doc("The script host manager.")
        .property("ResManager", [](Base&) { return managerNamed(ManagerName::Resource); })
        .doc("The resource manager.")
        .property("NetManager", [](Base&) { return managerNamed(ManagerName::Network); })
        .doc("The network manager.")
        .property("SoundManager", [](Base&) { return managerNamed(ManagerName::Sound); })
        .doc("The sound manager.")
        .property("TimerManager",
                  [](Base&) { return Ref<TimerManager>(Services::get<TimerManager>()); })
        .doc("The timer manager.")
        .property("ThreadManager",
                  [](Base&) { return Ref<ThreadManager>(Services::get<ThreadManager>()); })
        .doc("The worker-thread manager.")
        .property("ObjectPoolManager",
                  [](Base&) { return Ref<ObjectPoolManager>(Services::get<ObjectPoolManager>()); })
        .doc("The object pool manager.");
    classes.define<Manager>("Manager")
        .doc("One of the game's managers, found by name through the facade.")
        .base<Base>();
    classes.define<View>("View")
        .doc("A component that listens to the facade's messages.")
        .base<Base>()
        .method("OnMessage", [](View& v, const Message& message) { v.onMessage(message); })
        .doc("Hears a message it listens to; does nothing unless the view is a listener.",
             {"message"});
    classes.define<GameManager>("GameManager")
        .doc(
            "Starts the game: extracts and updates resources, starts the script host, keeps pools "
            "and masks.")
        .base<Manager>();
}

void bindPools(ClassRegistry& classes) {
    classes.define<GameObjectPool>("GameObjectPool")
        .doc("Inactive copies of one scene object kept for reuse.")
        .aliveWhile<&GameObjectPool::alive>()
        .property("poolName", &GameObjectPool::poolName)
        .doc("The pool's name.")
        .property("maxSize", &GameObjectPool::maxSize)
        .doc("The most copies it keeps.")
        .property("poolSize", &GameObjectPool::poolSize)
        .doc("How many copies it holds now.")
        .property("poolObjectPrefab",
                  [](const GameObjectPool& p) { return Ref<Object>(p.poolObjectPrefab()); })
        .doc("The template or object copies are made from; nil once it is gone.")
        .property("poolRoot", [](const GameObjectPool& p) { return Ref<Placement>(p.poolRoot()); })
        .doc("The placement idle copies wait under.")
        .property("availableObjStack", &GameObjectPool::availableObjStack)
        .doc("The idle copies, the next one handed out first.")
        .method("GetNextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.GetNextAvailableObject()); })
        .doc("A copy, activated; a new one when the pool is empty and below its size.")
        .method("NextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.NextAvailableObject()); })
        .doc("The same as GetNextAvailableObject.")
        .method("ReturnObjectToPool", [](GameObjectPool& p, const std::string& pool,
                                         SceneObject& obj) { p.ReturnObjectToPool(pool, obj); })
        .doc("Deactivates the object and keeps it, when the pool's name matches.",
             {"poolName", "object"});
    classes.define<ObjectPoolManager>("ObjectPoolManager")
        .doc("Keeps the object pools by name.")
        .base<Manager>()
        .method("CreatePool", &ObjectPoolManager::CreatePool)
        .doc("Creates a pool of copies of an object, with its first and largest size; returns it.",
             {"poolName", "size", "maxSize", "prefab"})
        .method("GetPool", &ObjectPoolManager::GetPool)
        .doc("The named pool, or nil.", {"poolName"})
        .method("Get", [](ObjectPoolManager& m,
                          const std::string& name) { return Ref<SceneObject>(m.Get(name)); })
        .doc("Takes an object from the named pool, or nil.", {"poolName"})
        .method("Release", &ObjectPoolManager::Release)
        .doc("Puts an object back into the named pool.", {"poolName", "object"});
}

void bindTimers(ClassRegistry& classes, engine::lua::State& state) {
    classes.define<TimerInfo>("TimerInfo")
        .doc("One entry of the timer manager: a script table whose TimerUpdate runs on every tick.")
        .constructor([](std::string className, LuaTable target) {
            return std::make_shared<TimerInfo>(
                std::move(className), std::make_shared<ScriptTimerTarget>(std::move(target)));
        })
        .doc("An entry for the table, named by its class.", {"className", "target"})
        .property("className", &TimerInfo::className)
        .doc("The name it was created with.")
        .property("target",
                  [&state](const TimerInfo& info) -> engine::lua::Value {
                      ITimerBehaviour* target = info.target();
                      if (auto* script = dynamic_cast<ScriptTimerTarget*>(target))
                          return engine::lua::Value(script->table().copy());
                      auto* object = dynamic_cast<Object*>(target);
                      if (!object) return {};
                      return engine::lua::Value::of(state.raw(), object);
                  })
        .doc("What it ticks: the script table, or the object; nil once that object is gone.")
        .field("tick", &TimerInfo::tick)
        .doc("How many ticks it has run.")
        .field("stop", &TimerInfo::stop)
        .doc("True while paused.")
        .field("delete", &TimerInfo::deleted)
        .doc("True once removed; dropped after the next run.");
    auto shared = [](TimerInfo& info) { return info.shared_from_this(); };
    classes.define<TimerManager>("TimerManager")
        .doc("Runs its entries every few seconds.")
        .base<Manager>()
        .method("StartTimer", &TimerManager::StartTimer)
        .doc("Runs the entries now and then every so many seconds.")
        .method("StopTimer", &TimerManager::StopTimer)
        .doc("Stops running the entries.")
        .property("Interval", &TimerManager::Interval, &TimerManager::setInterval)
        .doc("Seconds between runs.")
        .method("AddTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.AddTimerEvent(shared(info)); })
        .doc("Adds an entry (once).")
        .method("RemoveTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.RemoveTimerEvent(shared(info)); })
        .doc("Marks an entry removed; it is dropped after the next run.")
        .method("StopTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.StopTimerEvent(shared(info)); })
        .doc("Pauses an entry.")
        .method("ResumeTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.ResumeTimerEvent(shared(info)); })
        .doc("Resumes a paused entry.");
}

void bindThreads(ClassRegistry& classes) {
    classes.define<ThreadEvent>("ThreadEvent")
        .doc("A job for the worker thread: its kind and parameters.")
        .constructor<>()
        .doc("An empty job.")
        .field("Key", &ThreadEvent::Key)
        .doc("The job's kind (UpdateExtract, UpdateDownload).")
        .field("evParams", &ThreadEvent::evParams)
        .doc("The job's parameters.");
    classes.define<NotiData>("NotiData")
        .doc("A worker thread's progress report.")
        .constructor([](std::string evName, std::optional<engine::lua::Value> evParam) {
            return std::make_shared<NotiData>(std::move(evName), nativeValueOf(evParam));
        })
        .doc("A report of that name and detail.", {"evName", "evParam"})
        .property("evName", [](const NotiData& d) { return d.evName; })
        .doc("What happened.")
        .property("evParam", [](const NotiData& d) { return scriptValueOf(d.evParam); })
        .doc("Its detail, or nil.");
    classes.define<ThreadManager>("ThreadManager")
        .doc("Runs file downloads on a worker thread and reports their progress.")
        .base<Manager>()
        .method("AddEvent",
                [](ThreadManager& m, const ThreadEvent& ev, std::optional<LuaFunction> func) {
                    auto script = engine::lua::callback<std::shared_ptr<NotiData>>(
                        std::move(func), engine::lua::Calls::Every);
                    ThreadManager::Callback call;
                    if (script) {
                        // Scripts may keep the notification; they get their own copy.
                        call = [script](const NotiData& data) {
                            script(std::make_shared<NotiData>(data));
                        };
                    }
                    m.AddEvent(ev, std::move(call));
                })
        .doc("Queues a job; the function is called with each progress report.");
}

}  // namespace

void CoreBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindAppConst(classes);
    bindUtil(classes);
    // The tweens Util's DO... shortcuts return, for scripts that end them early.
    engine::tween::TweenBindings::bind(state);
    bindBases(classes);
    bindPools(classes);
    bindTimers(classes, state);
    bindThreads(classes);
    // ClearMemory collects this state's garbage for as long as the state lives.
    MemoryCollector::setScriptCollector([&state] { state.collectGarbage(); });
    state.keep(
        std::shared_ptr<void>(nullptr, [](void*) { MemoryCollector::setScriptCollector({}); }));
}

}  // namespace city
