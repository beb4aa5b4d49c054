#pragma once

#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/scene/Ref.h"

namespace city {

// A bundle-asset address split into its parts (all lower case).
struct BundleAssetName {
    std::string bundle;
    std::string asset;
    std::string subAsset;
};

// Addresses of bundles and their assets, and where a bundle file is found:
// the writable "StreamingAssets" folder, then "ExAssets", then the package.
// Scripts reach these as statics of Util.
class BundleUri {
public:
    // '@' ends the bundle name (else '$'); the asset is the last path part,
    // without a web "?ver=" query, split at its last '$' into asset and
    // sub-asset when the address has a '$'.
    static BundleAssetName ParseBundleAssetURI(const std::string& uri);
    // The same split; the sub-asset is dropped (the asset is still cut at '$').
    static void ParseBundleAssetURI(const std::string& uri, std::string& bundleName,
                                    std::string& assetName);
    // The lower-cased address cut before its last mark (at position 1 or later).
    static std::string GetBundleAssetURI(const std::string& uri, char mark);
    // Whether the bundle of the address lies in the writable "ExAssets" folder.
    static bool HasExABFile(const std::string& uri, char mark, char subMark);
    // Empty for a name that would leave the bundle folders (absolute, "..").
    static std::string GetABFileURI(const std::string& bundleName);
    // Opens the first copy of the lookup order (only the package's with
    // fromPkg); none, silently, when there is no such file.
    static engine::Ref<engine::AssetBundle> LoadABFromFile(const std::string& bundleName,
                                                           bool fromPkg);

    static std::string toLower(std::string text);
    // Position of `needle` in `text` ignoring ASCII case, or npos.
    static std::size_t findNoCase(const std::string& text, const std::string& needle);
};

}  // namespace city
