#pragma once

#include <string>

#include "core/startup/Manager.h"

namespace city {

// The bridge to the publisher's SDK in the Android shell. Before its first
// frame it reads the distribution channel and the account and payment
// channel words from the shell (Android only). The rest of the bridge arrives
// with the platform services.
class SDKManager : public Manager {
public:
    static constexpr const char* kDefaultAccountChannel = "pelloro";
    static constexpr const char* kDefaultMoneyChannel = "default";

    // The channel code (kept with the channel table, which derives from it).
    static int currentChannel();
    static void setCurrentChannel(int code);
    static std::string accountChannel;
    static std::string moneyChannel;

    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    static void readShell();
};

}  // namespace city
