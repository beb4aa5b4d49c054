/*
 * Splits bundle-asset addresses into lower-cased names and finds the file that holds a bundle.
 * Splitting is plain string work in parse, which both public overloads share. File lookups go
 * through staysInside before a name is joined to a folder, and LoadABFromFile builds on
 * GetABFileURI unless told to use the package. Nothing is remembered between calls, so each lookup
 * asks the file system again.
 */
#include "resources/BundleUri.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/config/AppConst.h"
#include "engine/scene/Runtime.h"

namespace city {
namespace {

namespace fs = std::filesystem;

// Position of the last `mark` when it is at position 1 or later.
std::size_t lastMark(const std::string& text, char mark) {
    // A leading mark counts as no mark: "@icon" gives npos, so cutBefore returns the whole text
    // rather than an empty bundle name.
    const std::size_t at = text.rfind(mark);
    return at != std::string::npos && at >= 1 ? at : std::string::npos;
}

std::string cutBefore(const std::string& text, std::size_t at) {
    return at == std::string::npos ? text : text.substr(0, at);
}

fs::path dataDirectory() {
    return engine::Runtime::current().host().dataDirectory();
}

std::string packagePath(const std::string& bundleName) {
    return engine::Runtime::current().host().packageBundleFolder().string() + "/" + bundleName;
}

// Bundle names come from a downloaded manifest and from scripts: one that is
// absolute or climbs with ".." would reach files outside the bundle folders.
bool staysInside(const std::string& name) {
    const fs::path path(name);
    // Joining a rooted name with operator/ would replace the folder on its left. Testing the root
    // path rather than is_absolute also refuses a Windows name such as "c:x".
    if (path.has_root_path()) return false;
    // Whole parts are compared, so "a..b" passes and "a/../b" does not.
    for (const fs::path& part : path)
        if (part == "..") return false;
    return true;
}

BundleAssetName parse(const std::string& uri) {
    const std::string lower = BundleUri::toLower(uri);
    BundleAssetName name;
    // For "ui/icons@art/sheet.png$star" this cuts at 8, giving bundle "ui/icons", asset
    // "sheet.png" and sub-asset "star".
    std::size_t at = lastMark(lower, '@');
    if (at == std::string::npos) at = lastMark(lower, '$');
    name.bundle = cutBefore(lower, at);

    const std::size_t slash = lower.rfind('/');
    // An address ending in '/' names a bundle only; asset and sub-asset stay empty.
    if (!lower.empty() && slash == lower.size() - 1) return name;
    name.asset = slash == std::string::npos || slash == 0 ? lower : lower.substr(slash + 1);
    if (lower.find("http") != std::string::npos) {
        const std::size_t query = BundleUri::findNoCase(name.asset, "?ver=");
        if (query != std::string::npos && query >= 1) name.asset.resize(query);
    }
    // The '$' may stand in the folder part: "ui$x/pic" has bundle "ui" and asset "pic", and the
    // second search then finds nothing to split.
    if (lastMark(lower, '$') != std::string::npos) {
        const std::size_t dollar = name.asset.rfind('$');
        if (dollar != std::string::npos) {
            name.subAsset = name.asset.substr(dollar + 1);
            name.asset.resize(dollar);
        }
    }
    return name;
}

}  // namespace

std::string BundleUri::toLower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::size_t BundleUri::findNoCase(const std::string& text, const std::string& needle) {
    return toLower(text).find(toLower(needle));
}

BundleAssetName BundleUri::ParseBundleAssetURI(const std::string& uri) {
    return parse(uri);
}

void BundleUri::ParseBundleAssetURI(const std::string& uri, std::string& bundleName,
                                    std::string& assetName) {
    BundleAssetName name = parse(uri);
    bundleName = std::move(name.bundle);
    assetName = std::move(name.asset);
}

std::string BundleUri::GetBundleAssetURI(const std::string& uri, char mark) {
    const std::string lower = toLower(uri);
    return cutBefore(lower, lastMark(lower, mark));
}

bool BundleUri::HasExABFile(const std::string& uri, char mark, char subMark) {
    const std::string lower = toLower(uri);
    std::size_t at = lastMark(lower, mark);
    if (at == std::string::npos) at = lastMark(lower, subMark);
    const std::string name = cutBefore(lower, at);
    if (!staysInside(name)) return false;
    const fs::path file = dataDirectory() / AppConst::ExAssetDir / name;
    // The error_code overload makes an unreadable path answer false instead of throwing.
    std::error_code error;
    return fs::is_regular_file(file, error);
}

std::string BundleUri::GetABFileURI(const std::string& bundleName) {
    if (bundleName.find("http") != std::string::npos) return bundleName;
    if (!staysInside(bundleName)) return {};
    std::error_code error;
    for (const char* folder : {AppConst::AssetDir, AppConst::ExAssetDir}) {
        const fs::path file = dataDirectory() / folder / bundleName;
        if (fs::is_regular_file(file, error)) return file.string();
    }
    // Returned without a test that the file exists; LoadABFromFile makes that test itself.
    return packagePath(bundleName);
}

engine::Ref<engine::AssetBundle> BundleUri::LoadABFromFile(const std::string& bundleName,
                                                           bool fromPkg) {
    if (!staysInside(bundleName)) return {};
    const std::string path = fromPkg ? packagePath(bundleName) : GetABFileURI(bundleName);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return {};
    return engine::AssetBundle::loadFromFile(path);
}

}  // namespace city
