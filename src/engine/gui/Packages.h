#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gui/Package.h"

namespace engine::gui {

class Element;

// The loaded UI packages, in the order they were added, and the addresses
// "ui://package/item" that reach their items. Main thread only.
class Packages {
public:
    static constexpr std::string_view kScheme = "ui://";

    static Packages& instance();

    // Adds the package the description bundle describes; its assets load from
    // `resources`, or from the description bundle when that is null. Throws
    // PackageError for a bad description or a package of that name already loaded.
    Package& add(Ref<AssetBundle> description, Ref<AssetBundle> resources = nullptr);
    bool isLoaded(const std::string& name) const;
    Package* find(const std::string& name) const;
    std::vector<Package*> loaded() const;
    // False when no package has that name.
    bool remove(const std::string& name);
    void clear();

    // "ui://package/item" split in two; none for another scheme or a malformed address.
    static std::optional<std::pair<std::string, std::string>> parseUrl(std::string_view url);
    // Throws PackageError when the package or item is unknown.
    Element& createObject(const std::string& url);
    Element& createObject(const std::string& package, const std::string& item);
    // Null when the address names nothing loaded.
    Ref<Object> itemAsset(const std::string& url);
    std::shared_ptr<SharedTexture> itemTexture(const std::string& url, glm::vec4& texels);

    // Installs the translated texts (an XML string table) the packages show;
    // false when the text is not well-formed.
    static bool setStrings(const std::string& xml);

private:
    Packages() = default;
    std::vector<std::unique_ptr<Package>> packages_;
};

}  // namespace engine::gui
