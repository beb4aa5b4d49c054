/*
 * Derives two defaults from the conventions of the environment: the folder for writable data, and
 * the language that a POSIX locale name asks for.
 */
#include "engine/scene/Host.h"

#include <cstdlib>
#include <utility>

namespace engine {

std::filesystem::path Host::defaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty variable counts as unset and falls through to the next choice.
    if (xdg && *xdg) return std::filesystem::path(xdg) / "cityclient";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "cityclient";
    return std::filesystem::current_path() / "cityclient-data";
}

SystemLanguage Host::languageFromLocale(std::string_view locale) {
    // Drops encoding and modifier, so "zh_TW.UTF-8" becomes "zh_TW"; a name with neither stays
    // whole.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return SystemLanguage::English;
    const std::string_view code = name.substr(0, name.find('_'));
    // For a bare "fr" the start index would lie past the end and substr would throw, hence the
    // size test.
    const std::string_view region = code.size() < name.size() ? name.substr(code.size() + 1) : "";
    if (code == "zh") {
        if (region == "TW" || region == "HK" || region == "MO")
            return SystemLanguage::ChineseTraditional;
        // A bare "zh" gives Chinese, while "zh_CN" gives ChineseSimplified.
        return region.empty() ? SystemLanguage::Chinese : SystemLanguage::ChineseSimplified;
    }
    static constexpr std::pair<std::string_view, SystemLanguage> kCodes[] = {
        {"ar", SystemLanguage::Arabic},     {"en", SystemLanguage::English},
        {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
        {"ja", SystemLanguage::Japanese},   {"ko", SystemLanguage::Korean},
        {"ru", SystemLanguage::Russian},    {"es", SystemLanguage::Spanish},
        {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
        {"vi", SystemLanguage::Vietnamese},
    };
    for (auto& [prefix, language] : kCodes)
        if (code == prefix) return language;
    return SystemLanguage::Unknown;
}

}  // namespace engine
