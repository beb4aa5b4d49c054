/*
 * Answers questions about the running build: its folders, device identity, channel, language and
 * server addresses. The platform's code goes into one atomic, and Channel() turns it into a
 * channel number again on each query, so answers can change once the code is set. Channel answers
 * come from ChannelTable, and address queries also pass it Deployment::current(). The language
 * choice joins three sources: the stored setting, the device language and the channel's list.
 */
#include "core/config/AppConst.h"

#include <atomic>
#include <sstream>
#include <vector>

#include "core/config/ChannelTable.h"
#include "core/config/Deployment.h"
#include "core/config/Settings.h"
#include "engine/device/Device.h"
#include "engine/gui/TextSettings.h"
#include "engine/scene/Runtime.h"
#include "engine/settings/SettingsStore.h"

namespace city {
namespace {

// Atomic, so the code can be set on one thread and queried on another without a lock.
std::atomic<int> reportedCode{0};

// Null when no runtime is current; callers must then supply a default of their own.
engine::Host* application() {
    engine::Runtime* runtime = engine::Runtime::currentOrNull();
    return runtime ? &runtime->host() : nullptr;
}

// Falls back to the working directory, so without a runtime FrameworkRoot() gives "./CityClient".
std::string packageDirectory() {
    engine::Host* app = application();
    return app ? app->packageFolder().string() : ".";
}

// Neither trims spaces nor drops empty items between commas, so the table's lists must be written
// without spaces. An empty list gives an empty vector.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(item);
    return out;
}

// A stored choice wins over the device language, but it is not checked here; GetDefaultLanguage()
// compares it with the channel's list.
std::string storedOrDeviceLanguage() {
    engine::SettingsStore* prefs = Settings::store();
    if (prefs && prefs->has(AppConst::kLanguageSetting))
        return prefs->getString(AppConst::kLanguageSetting);
    return AppConst::GetDeviceDefaultLanguage();
}

}  // namespace

std::string AppConst::UserId;
int AppConst::SocketPort = 0;
std::string AppConst::SocketAddress;

std::string AppConst::FrameworkRoot() {
    return packageDirectory() + "/" + AppName;
}

std::string AppConst::ResourcesRoot() {
    return packageDirectory() + "/Resources/";
}

std::string AppConst::getDeviceUUID() {
    return engine::device::Device::uniqueIdentifier();
}

std::string AppConst::getdeviceName() {
    return engine::device::Device::deviceName();
}

int AppConst::channelCode() {
    return reportedCode.load();
}

void AppConst::setChannelCode(int code) {
    reportedCode.store(code);
}

// The two code ranges interleave into odd and even channels: code 3 gives 5 and code 1003 gives 6,
// both of kind 3.
int AppConst::channelFromCode(int code) {
    if (code >= 1 && code <= 22) return 2 * code - 1;
    if (code >= 1001 && code <= 1022) return 2 * (code - 1000);
    return 0;
}

int AppConst::UsePelloroSdk() {
    return ChannelTable::kindOf(Channel());
}

std::string AppConst::GetSupportLanguage() {
    return ChannelTable::supportedLanguages(Channel());
}

std::string AppConst::GetDefaultLanguage() {
    // Read once, so the fallback and the language list come from the same row even if the code is
    // set meanwhile.
    const int channel = Channel();
    const std::string fallback = ChannelTable::defaultLanguage(channel);
    const std::string wanted = storedOrDeviceLanguage();
    const std::vector<std::string> supported = split(ChannelTable::supportedLanguages(channel));
    bool offered = false;
    // No early exit on a match: the text flags must also be set for codes later in the list.
    for (const std::string& code : supported) {
        if (code == "tr") engine::gui::TextSettings::setCanTurkis(true);
        if (code == "ru") engine::gui::TextSettings::setCanRussian(true);
        if (code == wanted) offered = true;
    }
    // A list of one always yields the row's default. With "cn,tw" and default "cn", a wanted "tw"
    // is kept while "en" becomes "cn".
    return supported.size() >= 2 && offered ? wanted : fallback;
}

// These codes must be spelled as in ChannelTable's lists, since GetDefaultLanguage() compares them
// as plain text. A code no list offers, such as "th", ends in the channel's default.
std::string AppConst::languageCode(engine::SystemLanguage language) {
    using engine::SystemLanguage;
    switch (language) {
        case SystemLanguage::Arabic:
            return "arb";
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            return "cn";
        case SystemLanguage::ChineseTraditional:
            return "tw";
        case SystemLanguage::French:
            return "fr";
        case SystemLanguage::German:
            return "de";
        case SystemLanguage::Japanese:
            return "ja";
        case SystemLanguage::Korean:
            return "kor";
        case SystemLanguage::Russian:
            return "ru";
        case SystemLanguage::Spanish:
            return "es";
        case SystemLanguage::Thai:
            return "th";
        case SystemLanguage::Turkish:
            return "tr";
        case SystemLanguage::Vietnamese:
            return "vie";
        default:
            return "en";
    }
}

std::string AppConst::GetDeviceDefaultLanguage() {
    engine::Host* app = application();
    return languageCode(app ? app->language() : engine::SystemLanguage::English);
}

std::string AppConst::GetUpdateUrl() {
    return ChannelTable::updateUrl(Channel(), Deployment::current());
}

std::string AppConst::AccountServer() {
    return ChannelTable::accountServer(Channel(), Deployment::current());
}

std::string AppConst::AccountBackServer() {
    return ChannelTable::accountBackServer(Channel(), Deployment::current());
}

std::string AppConst::PaymentAddr() {
    using engine::PlatformKind;
    const PlatformKind platform = engine::device::Device::platform();
    // The table takes only an iOS flag and would treat any other platform as Android, so the rest
    // are turned away here.
    if (platform != PlatformKind::Android && platform != PlatformKind::IOS) return {};
    return ChannelTable::paymentAddress(Channel(), platform == PlatformKind::IOS,
                                        Deployment::current());
}

std::string AppConst::UplaodUrl() {
    return ChannelTable::uploadUrl(Channel(), Deployment::current());
}

}  // namespace city
