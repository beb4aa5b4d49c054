/*
 * Holds the loaded packages in one list and turns addresses into their items. An address goes
 * through parseUrl, then find, and the package found does the rest; createObject throws when a
 * step fails, while itemAsset and itemTexture return null. Lookup is a linear search by name, and
 * add keeps names unique, so at most one package can match.
 */
#include "engine/gui/Packages.h"

#include <algorithm>

#include "engine/gui/StringSource.h"

namespace engine::gui {

Packages& Packages::instance() {
    static Packages packages;
    return packages;
}

Package& Packages::add(Ref<AssetBundle> description, Ref<AssetBundle> resources) {
    auto package = std::make_unique<Package>(std::move(description), std::move(resources));
    // The name is known only once the description has been read, so the package is built first;
    // for a duplicate the throw destroys it and the list stays as it was.
    if (isLoaded(package->name()))
        throw PackageError("UI package '" + package->name() + "' is loaded already");
    packages_.push_back(std::move(package));
    return *packages_.back();
}

bool Packages::isLoaded(const std::string& name) const {
    return find(name) != nullptr;
}

Package* Packages::find(const std::string& name) const {
    for (const auto& p : packages_)
        if (p->name() == name) return p.get();
    return nullptr;
}

std::vector<Package*> Packages::loaded() const {
    std::vector<Package*> list;
    for (const auto& p : packages_)
        list.push_back(p.get());
    return list;
}

bool Packages::remove(const std::string& name) {
    auto it = std::find_if(packages_.begin(), packages_.end(),
                           [&](const auto& p) { return p->name() == name; });
    if (it == packages_.end()) return false;
    // The list owns the package, so pointers to it from add, find and loaded end here; those to
    // other packages stay valid, as only the owning pointers move.
    packages_.erase(it);
    return true;
}

void Packages::clear() {
    packages_.clear();
}

std::optional<std::pair<std::string, std::string>> Packages::parseUrl(std::string_view url) {
    if (!url.starts_with(kScheme)) return std::nullopt;
    url.remove_prefix(kScheme.size());
    const size_t slash = url.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == url.size())
        return std::nullopt;
    return std::make_pair(std::string(url.substr(0, slash)), std::string(url.substr(slash + 1)));
}

Element& Packages::createObject(const std::string& url) {
    auto parts = parseUrl(url);
    if (!parts) throw PackageError("not a UI package address: '" + url + "'");
    return createObject(parts->first, parts->second);
}

Element& Packages::createObject(const std::string& package, const std::string& item) {
    Package* p = find(package);
    if (!p) throw PackageError("UI package '" + package + "' is not loaded");
    return p->createObject(item);
}

Ref<Object> Packages::itemAsset(const std::string& url) {
    auto parts = parseUrl(url);
    if (!parts) return nullptr;
    Package* p = find(parts->first);
    return p ? p->asset(parts->second) : nullptr;
}

std::shared_ptr<SharedTexture> Packages::itemTexture(const std::string& url, glm::vec4& texels) {
    auto parts = parseUrl(url);
    if (!parts) return nullptr;
    Package* p = find(parts->first);
    return p ? p->texture(parts->second, texels) : nullptr;
}

bool Packages::setStrings(const std::string& xml) {
    return StringSource::install(xml);
}

}  // namespace engine::gui
