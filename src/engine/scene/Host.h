#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class PlatformKind { Desktop, Android, IOS };

enum class SystemLanguage {
    Arabic,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    English,
    French,
    German,
    Japanese,
    Korean,
    Russian,
    Spanish,
    Thai,
    Turkish,
    Vietnamese,
    Unknown,
};

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

// Facts about the running application; the app sets them from its options,
// tests set them freely.
class Host {
public:
    // Platform's default rate; the app then runs at kDefaultFrameRate.
    static constexpr int kPlatformDefaultFrameRate = -1;
    static constexpr int kDefaultFrameRate = 60;
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;

    PlatformKind platform() const { return platform_; }
    void setPlatform(PlatformKind platform) { platform_ = platform; }
    bool isMobile() const { return platform_ != PlatformKind::Desktop; }

    // The installed package: the first scene and its "StreamingAssets" folder.
    const std::filesystem::path& packageFolder() const { return packageFolder_; }
    void setPackageFolder(std::filesystem::path dir) { packageFolder_ = std::move(dir); }
    std::filesystem::path packageBundleFolder() const { return packageFolder_ / "StreamingAssets"; }
    // The writable data directory (settings, log, updated bundles, scripts).
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
    void setDataDirectory(std::filesystem::path dir) { dataDirectory_ = std::move(dir); }

    SystemLanguage language() const { return language_; }
    void setLanguage(SystemLanguage language) { language_ = language; }

    int frameRateCap() const { return frameRateCap_; }
    void setFrameRateCap(int rate) { frameRateCap_ = rate; }
    // The rate the loop actually aims at: the target, or the default when <= 0.
    int effectiveFrameRate() const { return frameRateCap_ > 0 ? frameRateCap_ : kDefaultFrameRate; }
    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int timeout) { sleepTimeout_ = timeout; }

    NetworkReachability network() const { return reachability_; }
    void setNetwork(NetworkReachability reachability) { reachability_ = reachability; }

    bool isFocused() const { return focused_; }
    bool isPaused() const { return paused_; }
    // Asks the loop to end after the current frame.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // The platform default data directory: $XDG_DATA_HOME/cityclient, else
    // ~/.local/share/cityclient.
    static std::filesystem::path defaultDataDirectory();
    // The language of a POSIX locale name such as "zh_TW.UTF-8" or "fr_FR";
    // English for "C", "POSIX" and empty names, Unknown for others.
    static SystemLanguage languageFromLocale(std::string_view locale);

private:
    friend class Runtime;

    PlatformKind platform_ = PlatformKind::Desktop;
    std::filesystem::path packageFolder_ = ".";
    std::filesystem::path dataDirectory_ = ".";
    SystemLanguage language_ = SystemLanguage::English;
    int frameRateCap_ = kPlatformDefaultFrameRate;
    int sleepTimeout_ = kSystemSleepSetting;
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool focused_ = true;
    bool paused_ = false;
    bool quitRequested_ = false;
};

}  // namespace engine
