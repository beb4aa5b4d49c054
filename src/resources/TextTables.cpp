/*
 * Loads text assets out of bundles through the ResourceManager service and passes their contents
 * on, either to the GUI string source or to the caller. Both public functions go through loadText,
 * which splits the address into bundle and asset and hands the callback a release function for the
 * bundle. The callback has to finish with the text before it calls release. A load without a text
 * still reaches the callback, with an empty Ref.
 */
#include "resources/TextTables.h"

#include <stdexcept>

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/assets/TextFile.h"
#include "engine/gui/StringSource.h"
#include "engine/scene/Log.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

using engine::Ref;

// Looks at the first object only; a null or empty list gives an empty Ref, which callers test.
Ref<engine::TextFile> firstText(const LoadedObjects* objects) {
    if (!objects || objects->empty()) return {};
    return objects->front().as<engine::TextFile>();
}

using Release = std::function<void()>;

// Loads one text asset of the address and hands it (or none) to `use`
// together with the release of its bundle.
void loadText(ResourceManager& resources, const std::string& uri,
              std::function<void(Ref<engine::TextFile>, const Release&)> use) {
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(uri, bundle, asset);
    Ref<ResourceManager> manager(resources);
    resources.LoadAsset(
        engine::AssetType::TextFile, bundle, {asset}, "",
        [manager, bundle, use = std::move(use)](Ref<engine::AssetBundle>,
                                                const LoadedObjects* objects, const std::string&) {
            // The release lambda captures by reference, so `use` must call it before returning and
            // must not store it.
            use(firstText(objects), [&] {
                if (manager) manager->UnloadAssetBundle(bundle, false);
            });
        },
        false);
}

}  // namespace

// Stays true once set: a later failed load or rejected table does not clear it.
bool TextTables::loadFinish = false;

ResourceManager& TextTables::resources() {
    auto* manager = Services::get<ResourceManager>();
    if (!manager) throw std::runtime_error("no ResourceManager to load text tables with");
    return *manager;
}

void TextTables::GetLanguage(const std::string& uri, std::function<void()> func) {
    loadText(resources(), uri,
             [uri, func = std::move(func)](Ref<engine::TextFile> text, const Release& release) {
                 if (text) {
                     if (engine::gui::StringSource::install(text->text())) {
                         loadFinish = true;
                     } else {
                         engine::log::error("GetLanguage: {} is not an XML string table", uri);
                     }
                 }
                 // Runs after install has read the text and before func, so func starts with this
                 // load's hold on the bundle given back. func is called even when no table was
                 // installed.
                 release();
                 if (func) func();
             });
}

void TextTables::GetjsonFile(const std::string& uri, std::function<void(const std::string&)> func) {
    loadText(resources(), uri,
             [func = std::move(func)](Ref<engine::TextFile> text, const Release& release) {
                 // The string passed is a temporary, so func must copy what it wants to keep.
                 if (func) func(text ? text->text() : std::string("{}"));
                 release();
             });
}

}  // namespace city
