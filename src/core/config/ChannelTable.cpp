/*
 * Maps a channel number to its kind's row and builds addresses from it. Rows hold no server names,
 * only labels, which the Deployment passed in resolves to roots, and keys, which it resolves to
 * partner tags. Each query goes through rowOf(), so an unknown channel is served by row 0 instead
 * of failing. The class keeps no state; the result depends only on the channel, the deployment
 * and, for payments, the platform flag.
 */
#include "core/config/ChannelTable.h"

#include "core/config/Deployment.h"

namespace city {
namespace {

// One past the account labels 0 to 9, so it can share the uploadHost field with them. It must go
// through root() or endpoint(), as accountRoot(10) is empty.
constexpr int kUploadServerX = 10;  // the account-label slot standing for X
constexpr const char* kSdkPath = "/backstage/sdk";

// Selects the end of the upload address: Local uses a fixed file name on the bare root, Named uses
// the tag as the file name, and Sdk puts the tag last under the server's endpoint.
enum class Upload { Local, Named, Sdk };

struct Row {
    // Comma-separated without spaces, because AppConst splits it on bare commas.
    const char* languages;
    // Should be one of the row's languages, as it is returned without a check against them.
    const char* defaultLanguage;
    int update;       // U label; 0: the test form of U10
    int account;      // A label
    // Equal to account in rows whose fallback is the same server, such as kind 3.
    int accountBack;  // A label
    Upload upload;    // L(host), N(host, tag) or S(endpoint, tag)
    int uploadHost;   // A label, or kUploadServerX
    const char* tag;  // partner-tag key for N and S
    int paymentHost;  // A label, -1 when the kind has no payment address
};

constexpr const char* kAllLanguages = "en,cn,arb,tw,tr,de,fr,es,ru";

// Index = kind; row 0 serves channel 0.
constexpr Row kRows[] = {
    {kAllLanguages, "cn", 0, 0, 1, Upload::Local, 1, "", -1},
    {"en", "en", 1, 0, 1, Upload::Local, 2, "", -1},
    {"cn", "cn", 1, 0, 1, Upload::Local, 2, "", -1},
    {"en,cn,tw", "en", 1, 1, 1, Upload::Local, 1, "", 1},
    {kAllLanguages, "cn", 1, 1, 1, Upload::Local, 1, "", -1},
    {"cn,tw", "cn", 1, 2, 1, Upload::Named, 2, "5", 2},
    {"tw", "tw", 1, 3, 1, Upload::Sdk, 3, "6", -1},
    {"cn", "cn", 1, 4, 1, Upload::Local, 1, "", -1},
    {"ja,cn", "ja", 2, 5, 5, Upload::Sdk, kUploadServerX, "8", -1},
    {"cn,tw", "tw", 3, 6, 6, Upload::Sdk, 6, "9", -1},
    {"kor", "kor", 4, 7, 7, Upload::Sdk, 7, "10", -1},
    {"kor", "kor", 5, 7, 7, Upload::Sdk, 7, "11", -1},
    {"cn", "cn", 6, 0, 1, Upload::Local, 1, "", -1},
    {"en", "en", 7, 8, 8, Upload::Sdk, 8, "13", -1},
    {"tw", "tw", 8, 1, 1, Upload::Local, 1, "", -1},
    {"ru", "ru", 9, 9, 9, Upload::Sdk, 9, "15", -1},
    {"tw", "tw", 8, 1, 1, Upload::Local, 1, "", -1},
    {"en", "en", 8, 1, 1, Upload::Local, 1, "", -1},
    // Kinds 18 and 22 are kind 9 in other languages.
    {"en", "en", 3, 6, 6, Upload::Sdk, 6, "9", -1},
    {"en,tw,cn", "en", 8, 1, 1, Upload::Local, 1, "", -1},
    // Kinds 20 and 21 differ only in their update address.
    {"cn", "cn", 10, 0, 0, Upload::Sdk, 0, "20", -1},
    {"cn", "cn", 11, 0, 0, Upload::Sdk, 0, "20", -1},
    {"en", "en", 3, 6, 6, Upload::Sdk, 6, "9", -1},
};

// kindOf() yields 0 to 22, which matches the 23 rows exactly. A row added or removed in the middle
// would shift every later kind, so the table and that range must change together.
const Row& rowOf(int channel) {
    return kRows[ChannelTable::kindOf(channel)];
}

std::string root(int label, const Deployment& deployment) {
    return label == kUploadServerX ? deployment.uploadRoot() : deployment.accountRoot(label);
}

// Differs from root() by adding the SDK path, except for labels 1 and 2, whose endpoint is the
// bare root.
std::string endpoint(int label, const Deployment& deployment) {
    if (label == kUploadServerX) return deployment.uploadRoot() + kSdkPath;
    return ChannelTable::accountEndpoint(label, deployment);
}

}  // namespace

std::string ChannelTable::supportedLanguages(int channel) {
    return rowOf(channel).languages;
}

std::string ChannelTable::defaultLanguage(int channel) {
    return rowOf(channel).defaultLanguage;
}

// Label 3 gives its root plus "/backstage/sdk", label 1 just its root. An unconfigured root leaves
// only the path, so the result is not empty for labels other than 1 and 2.
std::string ChannelTable::accountEndpoint(int label, const Deployment& deployment) {
    const std::string& server = deployment.accountRoot(label);
    return label == 1 || label == 2 ? server : server + kSdkPath;
}

// Channel 1 gives U1's base and directory followed by "/update", and channel 2 the same with
// "_test" after the directory. Channel 27, a release channel of kind 14, still gets "_test"
// because its label is 8.
std::string ChannelTable::updateUrl(int channel, const Deployment& deployment) {
    const Row& row = rowOf(channel);
    const int label = row.update == 0 ? 10 : row.update;
    // U8's release channels share the test directory; channel 0 uses U10's.
    const bool test = row.update == 0 || label == 8 || isTestChannel(channel);
    const Deployment::UpdateSite& site = deployment.update(label);
    return site.base + "/" + site.directory + (test ? "_test" : "") + "/update";
}

std::string ChannelTable::accountServer(int channel, const Deployment& deployment) {
    return accountEndpoint(rowOf(channel).account, deployment);
}

std::string ChannelTable::accountBackServer(int channel, const Deployment& deployment) {
    return accountEndpoint(rowOf(channel).accountBack, deployment);
}

// Channel 9 is kind 5, a Named row: A2's root, "/file/add/", the tag stored under "5", then
// ".ashx". Channel 15 is kind 8, an Sdk row on the upload server, and ends in the bare tag.
std::string ChannelTable::uploadUrl(int channel, const Deployment& deployment) {
    const Row& row = rowOf(channel);
    const std::string tag = deployment.partnerTag(row.tag);
    switch (row.upload) {
        case Upload::Local:
            return root(row.uploadHost, deployment) + "/file/add/localTest.ashx";
        case Upload::Named:
            return root(row.uploadHost, deployment) + "/file/add/" + tag + ".ashx";
        case Upload::Sdk:
            return endpoint(row.uploadHost, deployment) + "/file/add/" + tag;
    }
    return {};
}

std::string ChannelTable::paymentAddress(int channel, bool ios, const Deployment& deployment) {
    const Row& row = rowOf(channel);
    // Must come before accountRoot(): -1 means no payment address, and an empty result tells the
    // caller so.
    if (row.paymentHost < 0) return {};
    // File names are looked up by kind, so a release channel and its test channel share them.
    const Deployment::PaymentFiles files = deployment.paymentFiles(kindOf(channel));
    const std::string server = deployment.accountRoot(row.paymentHost);
    return ios ? server + "/pay/appstore/" + files.appStore
               : server + "/pay/google/" + files.googlePlay;
}

}  // namespace city
