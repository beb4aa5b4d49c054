#pragma once

#include <string>

#include "core/startup/Manager.h"

namespace city {

// The bridge to the publisher's SDK in the platform shell. Before its first
// frame it reads the distribution channel and the account and payment channel
// words (Android only); it passes game events on, asks for device facts,
// turns the Back key into a script call and hands the shell's results to
// scripts. Without an Android shell it answers neutrally.
class SDKManager : public Manager {
public:
    static constexpr const char* kDefaultAccountChannel = "pelloro";
    static constexpr const char* kDefaultMoneyChannel = "default";
    static constexpr const char* kCallbackModule = "SDKClientCallback";
    static constexpr const char* kResultHandler = "OnGameSDKCallBack";

    // The channel code (kept with the channel table, which derives from it).
    static int currentChannel();
    static void setCurrentChannel(int code);
    static std::string accountChannel;
    static std::string moneyChannel;

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

    void DoGameEvent(const std::string& eventStr);
    std::string GetDeveiceUUID();
    int GetDeveiceNotchScreenHeight();
    // The shell's SDK result: logged, and a JSON text goes to
    // SDKClientCallback.SDKCallback unchanged; any other text reaches no script.
    void OnGameSDKCallBack(const std::string& callbackResult);

private:
    static void readShell();
};

}  // namespace city
