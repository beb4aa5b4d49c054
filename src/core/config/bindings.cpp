/*
 * Publishes AppConst to scripts as one class of static properties and functions. Each value is
 * handed over as a getter or function pointer instead of a computed result, so binding itself asks
 * for no channel, device or deployment data and can run before the platform has reported its code.
 * Most properties have a getter only; the login and socket values also have setters that write
 * straight to AppConst's static fields, where C++ code reads the same values. ConfigBindings::bind
 * is the entry point, and it leaves the work to a local helper that fills the registry it is
 * given.
 */
#include "core/config/ConfigBindings.h"

#include <string>

#include "core/config/AppConst.h"
#include "engine/lua/Lua.h"

namespace city {
namespace {

using engine::lua::ClassRegistry;

// The quoted names are what scripts look up, so they must keep their exact spelling, "UplaodUrl"
// and "getdeviceName" included; renaming the C++ member alone does not change them. Constants are
// wrapped in lambdas because a getter must be callable, and text constants become std::string
// there. Members passed by address must stay free of overloads, or the plain address becomes
// ambiguous and needs a cast. The raw channel code, its setter and the code conversions are left
// unbound, so scripts see the resulting Channel but cannot set it through this class.
void bindAppConst(ClassRegistry& classes) {
    // One chained expression in which order matters: every doc text follows the entry it
    // describes, the first one belonging to the class itself, so a new entry must be inserted
    // together with its text and never between another entry and its text. GetDefaultLanguage is
    // bound as a function, not a property, and calling it has an effect: it can switch on the
    // Turkish and Russian text flags. The string setters take their argument by value and move it
    // into the static field, which spares a second copy.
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

}  // namespace

// Called first among the binders in CoreBindings::bind. It only adds to the registry passed in and
// keeps no reference of its own.
void ConfigBindings::bind(engine::lua::ClassRegistry& classes) {
    bindAppConst(classes);
}

}  // namespace city
