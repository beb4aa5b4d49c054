#pragma once

#include <string>

#include "core/config/AppConst.h"

namespace engine::gui {
class Loader;
class SharedTexture;
}  // namespace engine::gui

namespace city {

// The game's loading of loader URLs that are not package item addresses:
// the picture of that name in the UI package "CommonResources". In bundle
// mode (this build's) such loads are not implemented and raise to whoever set
// the URL. Installed by install(); nothing installs it by default.
class ExLoader {
public:
    static constexpr const char* resPackName = "CommonResources";

    static void install();
    static void loadExternal(engine::gui::Loader& loader, const std::string& url,
                             bool bundleMode = AppConst::LuaBundleMode);
    // The texture is let go with its last loader; nothing else to undo.
    static void freeExternal(engine::gui::SharedTexture& texture);
};

}  // namespace city
