#pragma once

#include <string>

#include "engine/scene/Host.h"

namespace city {

// The build's fixed switches and names, and every setting that depends on
// the distribution channel. The channel is reported by the platform at run
// time, so channel settings are computed afresh on every query.
class AppConst {
public:
    static constexpr bool DebugMode = false;
    static constexpr bool UpdateMode = true;
    static constexpr bool LuaByteMode = true;
    static constexpr bool LuaBundleMode = true;
    static constexpr bool LoadSceneByBundle = true;
    static constexpr bool IsArbResource = false;
    static constexpr bool IsEditModel = false;
    static constexpr bool IsRtl = false;
    static constexpr int AppVersion = 4251;
    static constexpr int TimerInterval = 1;
    static constexpr int GameFrameRate = -1;
    static constexpr const char* AppName = "CityClient";
    static constexpr const char* AppPrefix = "CityClient_";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* UIDir = "UI/";
    static constexpr const char* ExtName = "";
    static constexpr const char* AssetDir = "StreamingAssets";
    static constexpr const char* ExAssetDir = "ExAssets";
    static constexpr const char* WebUrl = "http://127.0.0.1:6688/";
    static constexpr const char* kLanguageSetting = "lan";

    static std::string FrameworkRoot();
    static std::string ResourcesRoot();

    // Written by scripts.
    static std::string UserId;
    static int SocketPort;
    static std::string SocketAddress;

    static std::string getDeviceUUID();
    static std::string getdeviceName();

    // The code the platform reported (0 until the SDK bridge has read it, and
    // on platforms other than Android).
    static int channelCode();
    static void setChannelCode(int code);

    // Code k (1..22) gives 2k-1, code 1000+k gives 2k, anything else 0.
    static int channelFromCode(int code);
    static int Channel() { return channelFromCode(channelCode()); }
    // The distribution kind k of channels 2k-1 and 2k; 0 for channel 0.
    static int UsePelloroSdk();

    static std::string GetSupportLanguage();
    // The language to run in; also switches on the text flags of the
    // channel's Turkish and Russian offers.
    static std::string GetDefaultLanguage();
    static std::string GetDeviceDefaultLanguage();
    static std::string languageCode(engine::SystemLanguage language);

    static std::string GetUpdateUrl();
    static std::string AccountServer();
    static std::string AccountBackServer();
    static std::string PaymentAddr();
    static std::string UplaodUrl();
};

}  // namespace city
