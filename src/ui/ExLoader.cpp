/*
 * Feeds GUI loaders with textures looked up by name in one UI package. install() registers the
 * load and free callbacks; a load then ends by handing the loader a wrapped texture, by marking it
 * failed, or by throwing in bundle mode.
 */
#include "ui/ExLoader.h"

#include <stdexcept>

#include "engine/assets/Texture.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Package.h"
#include "engine/gui/Packages.h"
#include "engine/gui/SharedTexture.h"
#include "engine/scene/Log.h"

namespace city {

void ExLoader::install() {
    // The lambda leaves out the third argument so that bundleMode takes its default.
    engine::gui::Loader::setExternalLoad(
        [](engine::gui::Loader& loader, const std::string& url) { loadExternal(loader, url); });
    engine::gui::Loader::setExternalFree(&freeExternal);
}

void ExLoader::loadExternal(engine::gui::Loader& loader, const std::string& url, bool bundleMode) {
    if (bundleMode)
        throw std::logic_error("loading \"" + url + "\" from " + resPackName +
                               " is not implemented in bundle mode");
    engine::gui::Package* package = engine::gui::Packages::instance().find(resPackName);
    engine::Ref<engine::Texture> texture;
    // A package that isn't found leaves the texture null, so it takes the same failure path as a
    // picture that isn't found.
    if (package) texture = package->asset(url).as<engine::Texture>();
    if (texture) {
        if (!url.empty()) loader.setExternal(url, engine::gui::Loader::wrapExternal(texture));
        return;
    }
    engine::log::error("load {} failed: no find texture", url);
    loader.fail(url);
}

void ExLoader::freeExternal(engine::gui::SharedTexture&) {}

}  // namespace city
