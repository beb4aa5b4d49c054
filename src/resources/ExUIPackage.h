#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"

namespace engine::gui {
class Element;
}

namespace city {

// Adds UI packages to the toolkit from local bundles ("ui/" + lower-cased
// name, resources in the same name + "_res"), creates objects from them and
// removes them with a per-package count of created objects. Main thread only.
class ExUIPackage {
public:
    // Loads the bundles straight from the lookup folders; failures are logged.
    static void AddPackage(const std::string& fileName, bool hasRes = true);
    static bool IsLoaded(const std::string& pkgName);
    // Counts the package once per object made; null when the toolkit made none.
    static engine::Ref<engine::gui::Element> CreateObject(const std::string& pkgName,
                                                          const std::string& resName);
    // False while objects are counted (or none ever were) unless `clear`.
    static bool RemovePackage(const std::string& pkgName, bool clear = false);
    // Removes every package but those listed and those whose name has "&res".
    static void RemovePackageAll(const std::vector<std::string>& ignores,
                                 bool allowDestroyingAssets = false);

    static void Retain(const std::string& pkgName);
    static bool Release(const std::string& pkgName);

    // The counts; entries stay once made.
    static const std::map<std::string, std::int32_t>& packageRefs() { return refs(); }
    // Forgets every count, as a fresh process starts.
    static void clearCounts() { refs().clear(); }

private:
    static std::map<std::string, std::int32_t>& refs();
};

}  // namespace city
