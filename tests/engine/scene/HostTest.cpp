/*
 * Checks how the host turns locale strings into languages, and how it works out its folders,
 * platform and frame rate. The locale table feeds a parameterised test, one case for each string.
 * The data directory test changes environment variables of the whole process, so it goes through
 * ScopedEnv, whose nested scopes decide which values the host sees.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/scene/Host.h"

using namespace engine;

namespace {

struct LocaleCase {
    const char* locale;
    SystemLanguage language;
};

// GoogleTest finds this by argument-dependent lookup and prints the locale for a case instead of
// its raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << '"' << c.locale << '"';
}

class Locales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, MapToSystemLanguages) {
    EXPECT_EQ(Host::languageFromLocale(GetParam().locale), GetParam().language)
        << GetParam().locale;
}

// Encoding and @ suffixes don't matter, and the region decides only for Chinese: CN is simplified,
// TW and HK are traditional, and a bare "zh" stays plain Chinese. "frisian" starts with "fr" but
// must not become French, so comparing the first two letters is not enough.
INSTANTIATE_TEST_SUITE_P(
    Names, Locales,
    ::testing::Values(
        LocaleCase{"", SystemLanguage::English}, LocaleCase{"C", SystemLanguage::English},
        LocaleCase{"C.UTF-8", SystemLanguage::English},
        LocaleCase{"POSIX", SystemLanguage::English},
        LocaleCase{"en_GB.UTF-8", SystemLanguage::English},
        LocaleCase{"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        LocaleCase{"zh_TW", SystemLanguage::ChineseTraditional},
        LocaleCase{"zh_HK.UTF-8", SystemLanguage::ChineseTraditional},
        LocaleCase{"zh", SystemLanguage::Chinese}, LocaleCase{"fr_FR", SystemLanguage::French},
        LocaleCase{"de_DE@euro", SystemLanguage::German},
        LocaleCase{"ar_EG", SystemLanguage::Arabic}, LocaleCase{"ja_JP", SystemLanguage::Japanese},
        LocaleCase{"ko_KR", SystemLanguage::Korean}, LocaleCase{"ru_RU", SystemLanguage::Russian},
        LocaleCase{"es_MX", SystemLanguage::Spanish}, LocaleCase{"th_TH", SystemLanguage::Thai},
        LocaleCase{"tr_TR", SystemLanguage::Turkish},
        LocaleCase{"vi_VN", SystemLanguage::Vietnamese},
        LocaleCase{"nl_NL", SystemLanguage::Unknown},
        LocaleCase{"frisian", SystemLanguage::Unknown}));

// Restores an environment variable after the test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old text is copied at once, because a later setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    // Kept as a pointer and used again in the destructor, so the name must outlive this object.
    // String literals do.
    const char* name_;
    std::string old_;
};

TEST(HostDirectories, DataDirectoryFollowsXdgThenHome) {
    // HOME stays set through both blocks, so the first one also shows that XDG_DATA_HOME wins when
    // both are there.
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(Host::defaultDataDirectory(), "/srv/data/cityclient");
    }
    {
        // An empty value counts as unset, so the path falls back to the one under HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(Host::defaultDataDirectory(), "/home/player/.local/share/cityclient");
    }
}

TEST(HostDirectories, StreamingAssetsLiveInThePackage) {
    Host application;
    application.setPackageFolder("/opt/city");
    EXPECT_EQ(application.packageBundleFolder(), "/opt/city/StreamingAssets");
    EXPECT_EQ(application.platform(), PlatformKind::Desktop);
    application.setPlatform(PlatformKind::Android);
    EXPECT_TRUE(application.isMobile());
    // With no cap set the default rate applies, on a mobile platform too. A cap of 30 then comes
    // back unchanged.
    EXPECT_EQ(application.effectiveFrameRate(), Host::kDefaultFrameRate);
    application.setFrameRateCap(30);
    EXPECT_EQ(application.effectiveFrameRate(), 30);
}

}  // namespace
