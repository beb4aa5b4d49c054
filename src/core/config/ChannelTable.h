#pragma once

#include <string>

namespace city {

class Deployment;

// The per-channel settings: one row for each distribution kind 1..22 and
// one (kind 0) for runs without a channel. Endpoints are composed from the
// deployment's servers in the pattern the row names.
class ChannelTable {
public:
    // Channel number 2k-1 (release) and 2k (test) belong to kind k; 0 to kind 0.
    static int kindOf(int channel) { return channel >= 1 && channel <= 44 ? (channel + 1) / 2 : 0; }
    static bool isTestChannel(int channel) {
        return channel >= 1 && channel <= 44 && channel % 2 == 0;
    }

    static std::string supportedLanguages(int channel);
    static std::string defaultLanguage(int channel);

    static std::string updateUrl(int channel, const Deployment& deployment);
    static std::string accountServer(int channel, const Deployment& deployment);
    static std::string accountBackServer(int channel, const Deployment& deployment);
    static std::string uploadUrl(int channel, const Deployment& deployment);
    // Empty unless the kind has a payment server and the platform is Android
    // (`ios` false) or iOS (`ios` true).
    static std::string paymentAddress(int channel, bool ios, const Deployment& deployment);

    // A0..A9: two are bare server roots, the others their "/backstage/sdk".
    static std::string accountEndpoint(int label, const Deployment& deployment);
};

}  // namespace city
