/*
 * Checks how the application's constants follow from a channel code, the stored language, the
 * device language and the platform. A test picks a channel with useChannel, sets the host or the
 * stored preferences where they matter, and then asks AppConst. The endpoint tests read the demo
 * package's deployment, which the fixture's constructor selects. Channel code and text flags are
 * static and outlive a test, so the fixture puts them back when it goes. The deployment parser is
 * tested on its own with malformed texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CoreFixture.h"
#include "core/config/AppConst.h"
#include "core/config/ChannelTable.h"
#include "core/config/Deployment.h"
#include "core/config/Settings.h"
#include "engine/gui/TextSettings.h"
#include "engine/settings/SettingsStore.h"

namespace city::test {
namespace {

using engine::PlatformKind;
using engine::SystemLanguage;
using engine::gui::TextSettings;

const char* kDemoPackage = CITY_FIXTURES "/../../content/demo";

class AppConstTest : public CoreFixture {
protected:
    AppConstTest() {
        runtime().host().setPackageFolder(kDemoPackage);
        TextSettings::setCanTurkis(false);
        TextSettings::setCanRussian(false);
    }
    ~AppConstTest() override {
        AppConst::setChannelCode(0);
        TextSettings::setCanTurkis(false);
        TextSettings::setCanRussian(false);
    }
    // Channel number n = 2k-1 comes from code k, n = 2k from code 1000+k.
    static void useChannel(int channel) {
        // Integer division pairs the channels: 5 gives kind 3 and code 3, while 6 also gives kind
        // 3 but code 1003. Channel 0 needs its own branch, since as an even number it would come
        // out as code 1000.
        const int kind = (channel + 1) / 2;
        AppConst::setChannelCode(channel == 0 ? 0 : channel % 2 ? kind : 1000 + kind);
        // A failure here leaves this helper only; the calling test runs on with the wrong channel,
        // so read this message before the ones that follow.
        ASSERT_EQ(AppConst::Channel(), channel);
    }
    void onPlatform(PlatformKind platform) { runtime().host().setPlatform(platform); }

    engine::SettingsStore prefs_;
    // Declared after prefs_ because it is constructed from it and has to be destroyed first.
    Settings::Use settings_{prefs_};
};

TEST_F(AppConstTest, PlatformCodesMapToChannelPairs) {
    struct Case {
        int code, channel, sdk;
    };
    // Codes 1 to 22 give odd channels and 1001 to 1022 even ones, with the same kind number for
    // both: 22 gives channel 43, 1022 gives 44, and both answer 22. The codes just outside, such
    // as 23, 999, 1000 and 1023, fall back to 0.
    const Case cases[] = {{0, 0, 0},    {-1, 0, 0},     {1, 1, 1},      {2, 3, 2},
                          {22, 43, 22}, {23, 0, 0},     {999, 0, 0},    {1000, 0, 0},
                          {1001, 2, 1}, {1010, 20, 10}, {1022, 44, 22}, {1023, 0, 0}};
    for (const Case& c : cases) {
        AppConst::setChannelCode(c.code);
        EXPECT_EQ(AppConst::Channel(), c.channel) << "code " << c.code;
        EXPECT_EQ(AppConst::UsePelloroSdk(), c.sdk) << "code " << c.code;
    }
}

TEST_F(AppConstTest, LanguageChoiceFollowsTheChannelsOffer) {
    struct Case {
        int channel;
        std::optional<std::string> stored;
        SystemLanguage device;
        std::string expected;
    };
    // A stored code counts where the channel offers it, and the match is exact: on channel 0 'de'
    // is kept but 'DE' ends as 'cn'. With nothing stored the device decides if its language is
    // offered, so French gives 'fr' there, while Japanese falls back to 'cn'. The fallback depends
    // on the channel: it is 'en' on channel 5 and 'kor' on 19.
    const Case cases[] = {
        {0, "de", SystemLanguage::English, "de"},
        {0, std::nullopt, SystemLanguage::French, "fr"},
        {0, std::nullopt, SystemLanguage::Japanese, "cn"},
        {0, "DE", SystemLanguage::English, "cn"},
        {19, "en", SystemLanguage::English, "kor"},
        {5, std::nullopt, SystemLanguage::Thai, "en"},
        {5, std::nullopt, SystemLanguage::ChineseTraditional, "tw"},
        {5, "cn", SystemLanguage::ChineseTraditional, "cn"},
        {15, "cn", SystemLanguage::Japanese, "cn"},
        {16, "tw", SystemLanguage::Japanese, "ja"},
        {3, "en", SystemLanguage::English, "cn"},
        {1, std::nullopt, SystemLanguage::Korean, "en"},
        {37, "tw", SystemLanguage::English, "tw"},
    };
    for (const Case& c : cases) {
        useChannel(c.channel);
        // The preferences live for the whole loop, so a code stored by one row would otherwise
        // decide the next row that stores none.
        prefs_.clear();
        if (c.stored) prefs_.setString(AppConst::kLanguageSetting, *c.stored);
        runtime().host().setLanguage(c.device);
        EXPECT_EQ(AppConst::GetDefaultLanguage(), c.expected)
            << "channel " << c.channel << " stored " << c.stored.value_or("(none)");
    }
}

TEST_F(AppConstTest, OfferedTurkishAndRussianSwitchTheTextFlagsOn) {
    struct Case {
        int channel;
        bool turkish, russian;
    };
    const Case cases[] = {{19, false, false}, {29, false, true}, {7, true, true}, {0, true, true}};
    for (const Case& c : cases) {
        // Choosing a language turns the flags on but not off, so without this reset a row
        // expecting false could see an earlier row's true.
        TextSettings::setCanTurkis(false);
        TextSettings::setCanRussian(false);
        useChannel(c.channel);
        AppConst::GetDefaultLanguage();
        EXPECT_EQ(TextSettings::canTurkis(), c.turkish) << "channel " << c.channel;
        EXPECT_EQ(TextSettings::canRussian(), c.russian) << "channel " << c.channel;
    }
    // Flags are never cleared by a later choice.
    useChannel(19);
    // The last row, channel 0, left both flags on, and channel 19 offers neither language.
    AppConst::GetDefaultLanguage();
    EXPECT_TRUE(TextSettings::canTurkis());
}

TEST_F(AppConstTest, DeviceLanguagesMapToCodes) {
    const std::pair<SystemLanguage, const char*> cases[] = {
        {SystemLanguage::Arabic, "arb"},
        {SystemLanguage::Chinese, "cn"},
        {SystemLanguage::ChineseSimplified, "cn"},
        {SystemLanguage::ChineseTraditional, "tw"},
        {SystemLanguage::French, "fr"},
        {SystemLanguage::German, "de"},
        {SystemLanguage::Japanese, "ja"},
        {SystemLanguage::Korean, "kor"},
        {SystemLanguage::Russian, "ru"},
        {SystemLanguage::Spanish, "es"},
        {SystemLanguage::Thai, "th"},
        {SystemLanguage::Turkish, "tr"},
        {SystemLanguage::Vietnamese, "vie"},
        {SystemLanguage::English, "en"},
        {SystemLanguage::Unknown, "en"},
    };
    for (const auto& [language, code] : cases) {
        runtime().host().setLanguage(language);
        EXPECT_EQ(AppConst::GetDeviceDefaultLanguage(), code);
    }
}

TEST_F(AppConstTest, EndpointsFollowTheSharingPatternOfTheDemoDeployment) {
    const std::string content = "http://127.0.0.1:8601/content/";
    struct Case {
        int channel;
        std::string update, account, back, upload;
    };
    // Channels 1 and 2 are one kind and differ in the update folder alone, city against city_test.
    // Channels 27 and 28 are also one kind but share the test folder too, so their rows are equal.
    const Case cases[] = {
        {0, content + "city_cn2_test/update", "http://127.0.0.1:8610/backstage/sdk",
         "http://127.0.0.1:8611", "http://127.0.0.1:8611/file/add/localTest.ashx"},
        {1, content + "city/update", "http://127.0.0.1:8610/backstage/sdk", "http://127.0.0.1:8611",
         "http://127.0.0.1:8612/file/add/localTest.ashx"},
        {2, content + "city_test/update", "http://127.0.0.1:8610/backstage/sdk",
         "http://127.0.0.1:8611", "http://127.0.0.1:8612/file/add/localTest.ashx"},
        {9, content + "city/update", "http://127.0.0.1:8612", "http://127.0.0.1:8611",
         "http://127.0.0.1:8612/file/add/demo5.ashx"},
        {11, content + "city/update", "http://127.0.0.1:8613/backstage/sdk",
         "http://127.0.0.1:8611", "http://127.0.0.1:8613/backstage/sdk/file/add/demo6"},
        {15, content + "city_ja/update", "http://127.0.0.1:8615/backstage/sdk",
         "http://127.0.0.1:8615/backstage/sdk",
         "http://127.0.0.1:8620/backstage/sdk/file/add/demo8"},
        {27, content + "city_global_test/update", "http://127.0.0.1:8611", "http://127.0.0.1:8611",
         "http://127.0.0.1:8611/file/add/localTest.ashx"},
        {28, content + "city_global_test/update", "http://127.0.0.1:8611", "http://127.0.0.1:8611",
         "http://127.0.0.1:8611/file/add/localTest.ashx"},
        {21, content + "city_kor2/update", "http://127.0.0.1:8617/backstage/sdk",
         "http://127.0.0.1:8617/backstage/sdk",
         "http://127.0.0.1:8617/backstage/sdk/file/add/demo11"},
        {40, content + "city_cn2_test/update", "http://127.0.0.1:8610/backstage/sdk",
         "http://127.0.0.1:8610/backstage/sdk",
         "http://127.0.0.1:8610/backstage/sdk/file/add/demo20"},
    };
    for (const Case& c : cases) {
        useChannel(c.channel);
        EXPECT_EQ(AppConst::GetUpdateUrl(), c.update) << "channel " << c.channel;
        EXPECT_EQ(AppConst::AccountServer(), c.account) << "channel " << c.channel;
        EXPECT_EQ(AppConst::AccountBackServer(), c.back) << "channel " << c.channel;
        EXPECT_EQ(AppConst::UplaodUrl(), c.upload) << "channel " << c.channel;
    }
}

TEST_F(AppConstTest, KindsThatShareSettingsAnswerAlike) {
    // Changes the current channel and leaves it changed, so whatever is read after a call belongs
    // to the channel asked last.
    auto endpoints = [](int channel) {
        useChannel(channel);
        return std::vector<std::string>{AppConst::GetUpdateUrl(), AppConst::AccountServer(),
                                        AppConst::AccountBackServer(), AppConst::UplaodUrl()};
    };
    // Channels 35, 17 and 43 are kinds 18, 9 and 22 by (n + 1) / 2.
    EXPECT_EQ(endpoints(35), endpoints(17));
    EXPECT_EQ(endpoints(43), endpoints(17));
    // Chosen here: which channel the comparisons above left current depends on
    // the compiler's order of evaluating arguments.
    useChannel(35);
    const std::string kind18Languages = AppConst::GetSupportLanguage();
    useChannel(17);
    EXPECT_NE(kind18Languages, AppConst::GetSupportLanguage());
    auto kind20 = endpoints(39), kind21 = endpoints(41);
    // Element 0 is the update address, the one in which kinds 20 and 21 differ; the other three
    // have to match.
    EXPECT_NE(kind20[0], kind21[0]);
    EXPECT_EQ(std::vector(kind20.begin() + 1, kind20.end()),
              std::vector(kind21.begin() + 1, kind21.end()));
}

TEST_F(AppConstTest, PaymentAddressDependsOnTheRunningPlatform) {
    struct Case {
        int channel;
        PlatformKind platform;
        std::string expected;
    };
    // The platform picks the store page, so channel 6 has one address on iOS, another on Android
    // and none on the desktop. Channel 1 has none on Android, nor channel 0 on iOS.
    const Case cases[] = {
        {6, PlatformKind::IOS, "http://127.0.0.1:8611/pay/appstore/demo3_appstore.ashx"},
        {6, PlatformKind::Android, "http://127.0.0.1:8611/pay/google/demo3_googleplay.ashx"},
        {6, PlatformKind::Desktop, ""},
        {9, PlatformKind::Android, "http://127.0.0.1:8612/pay/google/demo5_googleplay.ashx"},
        {1, PlatformKind::Android, ""},
        {0, PlatformKind::IOS, ""},
    };
    for (const Case& c : cases) {
        useChannel(c.channel);
        onPlatform(c.platform);
        EXPECT_EQ(AppConst::PaymentAddr(), c.expected) << "channel " << c.channel;
    }
}

TEST(DeploymentTest, MalformedFilesAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "must be a JSON object"},
        {"{\"update\": {\"U12\": {}}}", "bad update site 'U12'"},
        {"{\"account\": {\"A1\": 5}}", "bad account server 'A1'"},
        {"{\"update\": {\"U1\": {\"base\": 3}}}", "'base' must be a text"},
        {"{\"payment\": {\"x\": {}}}", "bad payment kind 'x'"},
        {"{", "not JSON"},
    };
    for (const auto& [json, reason] : cases) {
        try {
            Deployment::parse(json);
            // Reached when parse returns without throwing. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << json << " was accepted";
        } catch (const DeploymentError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(AppConstTest, PackageWithoutDeploymentHasEmptyEndpointsAndSaysSo) {
    runtime().host().setPackageFolder(CITY_FIXTURES);
    // The capture has to start before the endpoint is asked for, as the message is logged while
    // the file is being looked up.
    engine::log::ScopedCapture log;
    useChannel(1);
    EXPECT_EQ(AppConst::AccountBackServer(), "");
    EXPECT_EQ(log->count("No deployment endpoints: cannot read " CITY_FIXTURES
                         "/deployment.json: No such file or directory"),
              1u);
}

TEST_F(AppConstTest, PathsStandOnThePackageDirectory) {
    // The framework path has no slash at its end and the resources path has one, so a caller that
    // appends a name must treat them differently.
    EXPECT_EQ(AppConst::FrameworkRoot(), std::string(kDemoPackage) + "/CityClient");
    EXPECT_EQ(AppConst::ResourcesRoot(), std::string(kDemoPackage) + "/Resources/");
}

}  // namespace
}  // namespace city::test
