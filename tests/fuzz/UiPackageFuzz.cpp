// Any text as the description of a downloaded UI package, beside a resource
// bundle with a picture and a sound: the package is refused with a reason or
// added, and then every item either builds or is refused without leaving a
// half-built element on the stage.

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Image.h"
#include "engine/assets/Sound.h"
#include "engine/gui/Element.h"
#include "engine/gui/Package.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace {

[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);

using Bytes = engine::BundleWriter::Bytes;

// Packs the assets into a bundle held in memory. A failed add ends the run and does not pass as a
// refusal: the input is only the content of an asset, so writing it is expected to work.
Bytes bundleOf(const std::string& name,
               const std::vector<std::pair<engine::AssetEntry, Bytes>>& assets) {
    engine::BundleWriter writer(name);
    std::string error;
    for (const auto& [entry, bytes] : assets)
        if (!writer.add(entry, bytes, &error)) fuzz::fail("the resource bundle cannot be written");
    return writer.finish(&error);
}

engine::AssetEntry entry(const std::string& name, engine::AssetType type) {
    engine::AssetEntry asset;
    asset.name = name;
    asset.type = type;
    return asset;
}

// The engine parts that all inputs share. Members are built in the order declared, so runtime must
// stay first, as render and stage are constructed from it; resources holds the picture and the
// sound a description can refer to.
struct World {
    engine::Runtime runtime;
    engine::RenderSystem render{runtime};
    engine::gui::Stage stage{runtime};
    engine::Ref<engine::AssetBundle> resources;

    World() {
        engine::Image picture;
        picture.width = 2;
        picture.height = 2;
        // Four bytes per pixel: 2 * 2 * 4 = 16, the count the fill loop below relies on.
        picture.pixels.resize(16);
        for (std::size_t i = 0; i < 16; ++i)
            picture.pixels[i] = 200;
        engine::Sound click;
        click.channels = 1;
        click.frequency = 8000;
        // One channel at 8000 samples a second makes these 16 samples a 2 ms clip.
        click.samples.assign(16, 0.25f);
        resources = engine::AssetBundle::loadFromMemory(bundleOf(
            "ui/fuzz_res", {{entry("bg", engine::AssetType::Texture), picture.encodePng()},
                            {entry("click", engine::AssetType::SoundClip), click.encodeWav16()}}));
        if (!resources) fuzz::fail("the resource bundle does not open");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept to the end of the process: its scene outlives the singletons made
    // after it, which exit would destroy first.
    static World& world = *std::make_unique<World>().release();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto description = engine::AssetBundle::loadFromMemory(bundleOf(
        "ui/fuzz", {{entry(engine::gui::Package::kDescriptionAsset, engine::AssetType::TextFile),
                     Bytes(text.begin(), text.end())}}));
    fuzz::check(description != nullptr, "the description bundle does not open");
    auto& packages = engine::gui::Packages::instance();
    // Stays null when add throws, which skips the item loop but not the clean-up at the end.
    engine::gui::Package* package = nullptr;
    try {
        package = &packages.add(description, world.resources);
    } catch (const engine::gui::PackageError& e) {
        fuzz::check(*e.what() != '\0', "a refused package without a reason");
        // Holds only because each input ends with packages.clear(); a package left from an earlier
        // input would fail it.
        fuzz::check(packages.loaded().empty(), "a refused package was kept");
    }
    if (package) {
        for (const std::string& id : package->itemIds()) {
            // Counted anew for each item, so a leak is charged to the item that caused it. The
            // count must be back at this value after a dispose and after a refusal alike.
            const std::size_t loose = world.stage.looseCount();
            try {
                package->createObject(id).dispose();
            } catch (const engine::gui::PackageError& e) {
                fuzz::check(*e.what() != '\0', "a refused item without a reason");
            }
            fuzz::check(world.stage.looseCount() == loose, "an item left elements behind");
        }
    }
    // Packages go before the description they were added from is unloaded. world.resources stays
    // loaded, as the next input uses it again.
    packages.clear();
    description->unload(true);
    return 0;
}
