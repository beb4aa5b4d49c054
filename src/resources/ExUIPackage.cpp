/*
 * Puts UI bundles into the toolkit's package registry, makes objects from them and decides when a
 * package may go. CreateObject takes a hold through Retain, RemovePackage gives one back through
 * Release, and without its clear flag it removes the package only when no hold is left. The counts
 * sit in one map separate from the toolkit's own list, so a loaded package may have no count and a
 * count may outlive its package.
 */
#include "resources/ExUIPackage.h"

#include <algorithm>
#include <exception>

#include "engine/gui/Element.h"
#include "engine/gui/Packages.h"
#include "engine/scene/Log.h"
#include "resources/BundleUri.h"

namespace city {

std::map<std::string, std::int32_t>& ExUIPackage::refs() {
    static std::map<std::string, std::int32_t> packageRefs;
    return packageRefs;
}

void ExUIPackage::AddPackage(const std::string& fileName, bool hasRes) {
    try {
        const std::string bundleName = "ui/" + BundleUri::toLower(fileName);
        engine::Ref<engine::AssetBundle> description = BundleUri::LoadABFromFile(bundleName, false);
        if (!description) {
            engine::log::error("ab包：" + fileName + "不存在，请检查！");
            return;
        }
        engine::Ref<engine::AssetBundle> resources;
        if (hasRes) {
            // "Main" is looked up as "ui/main" and "ui/main_res". A missing resource bundle is
            // logged, but the description is still added without it.
            resources = BundleUri::LoadABFromFile(bundleName + "_res", false);
            if (!resources) engine::log::error("ab包：" + fileName + "_res 不存在，请检查！");
        }
        engine::gui::Packages::instance().add(description, resources);
    } catch (const std::exception&) {
        engine::log::error("加载ab包：" + fileName + "报错");
    }
}

bool ExUIPackage::IsLoaded(const std::string& pkgName) {
    return engine::gui::Packages::instance().isLoaded(pkgName);
}

engine::Ref<engine::gui::Element> ExUIPackage::CreateObject(const std::string& pkgName,
                                                            const std::string& resName) {
    // Counted before the attempt and given back below if nothing was made. That Release never
    // unloads the package, even when it brings the count to 0.
    Retain(pkgName);
    engine::gui::Element* made = nullptr;
    try {
        made = &engine::gui::Packages::instance().createObject(pkgName, resName);
    } catch (const std::exception& e) {
        engine::log::warning("ExUIPackage.CreateObject {}/{}: {}", pkgName, resName, e.what());
    }
    if (!made) Release(pkgName);
    return engine::Ref<engine::gui::Element>(made);
}

void ExUIPackage::Retain(const std::string& pkgName) {
    ++refs()[pkgName];
}

bool ExUIPackage::Release(const std::string& pkgName) {
    auto found = refs().find(pkgName);
    if (found == refs().end()) return false;
    // From a count of 2, the first call leaves 1 and answers false, the second answers true.
    if (--found->second > 0) return false;
    // A surplus release would leave -1; resetting to 0 lets the next Retain count from 1 again.
    found->second = 0;
    return true;
}

bool ExUIPackage::RemovePackage(const std::string& pkgName, bool clear) {
    if (clear) {
        if (auto found = refs().find(pkgName); found != refs().end()) found->second = 0;
    } else if (!Release(pkgName)) {
        return false;
    }
    auto& packages = engine::gui::Packages::instance();
    // The answer is true even when the package was not loaded: it means no hold remains.
    if (packages.isLoaded(pkgName)) packages.remove(pkgName);
    return true;
}

void ExUIPackage::RemovePackageAll(const std::vector<std::string>& ignores,
                                   bool allowDestroyingAssets) {
    auto& packages = engine::gui::Packages::instance();
    std::size_t index = 0;
    // The list is fetched again after each step because a removal shifts it: the next package then
    // sits at the same index, which moves on only past packages that stay.
    for (auto loaded = packages.loaded(); index < loaded.size(); loaded = packages.loaded()) {
        const std::string name = loaded[index]->name();
        const bool kept = name.find("&res") != std::string::npos ||
                          std::find(ignores.begin(), ignores.end(), name) != ignores.end();
        if (kept) {
            ++index;
            continue;
        }
        if (auto found = refs().find(name); found != refs().end()) found->second = 0;
        // Stepping over a package that would not go keeps the loop from trying it forever.
        if (!packages.remove(name)) ++index;
    }
}

}  // namespace city
