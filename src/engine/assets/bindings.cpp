// The script surface of the assets.
#include <string>

#include "engine/assets/AssetBindings.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/Texture.h"
#include "engine/lua/Lua.h"

namespace engine {
namespace {

// Describes five asset classes to the script registry; AssetBindings::bind passes in the registry
// of its Lua state. Each chain starts with define, names Object as the base and then adds methods
// or properties, and a doc call describes the item added just before it. The order inside a chain
// therefore matters: a new method or property has to be followed by its own doc.
void bindAssets(lua::ClassRegistry& classes) {
    classes.define<AssetBundle>("AssetBundle")
        .doc("An opened bundle file whose assets can be loaded by name.")
        .base<Object>()
        .method("GetAssetNames", &AssetBundle::getAssetNames)
        .doc("The names of its assets.")
        .method("Contains", &AssetBundle::contains)
        .doc("True when it has an asset of that name.", {"name"})
        .method("Unload", &AssetBundle::unload)
        .doc("Closes it, destroying the assets loaded from it when the flag is true.",
             {"destroyAssets"});
    classes.define<BundleManifest>("BundleManifest")
        .doc("The package's list of bundles with their dependencies and hashes.")
        .base<Object>()
        .method("GetBundles", &BundleManifest::getBundles)
        .doc("Every bundle's path.")
        .method("GetDependencies", &BundleManifest::getDependencies)
        .doc("Every bundle the bundle needs, directly or not.", {"bundle"})
        .method("GetDirectDependencies", &BundleManifest::getDirectDependencies)
        .doc("The bundles the bundle names itself.", {"bundle"})
        .method("GetHash", &BundleManifest::getHash)
        .doc("The bundle's content hash.", {"bundle"});
    classes.define<Texture>("Texture")
        .doc("A picture loaded from a bundle or a file.")
        .base<Object>()
        .property("width", &Texture::width)
        .doc("Its width in pixels.")
        .property("height", &Texture::height)
        .doc("Its height in pixels.");
    // Material is the one class here with a constructor, so scripts can make one, and its texture
    // is the one property given a setter as well as a getter. The static_cast names the exact
    // signature because a pointer to an overloaded member function is otherwise ambiguous. The
    // lambda gives the constructor a plain one-argument form that forwards to Material::create.
    classes.define<Material>("Material")
        .doc("How something is drawn: a shader name with its colours, numbers and textures.")
        .base<Object>()
        .constructor([](const std::string& shader) { return Material::create(shader); })
        .doc("A material of the shader.", {"shader"})
        .property("shader", &Material::shader)
        .doc("Its shader's name.")
        .property("texture", &Material::texture,
                  static_cast<void (Material::*)(Ref<Texture>)>(&Material::setTexture))
        .doc("Its main texture.");
    classes.define<TextFile>("TextFile")
        .doc("A text or bytes file from a bundle.")
        .base<Object>()
        .property("text", &TextFile::text)
        .doc("Its content as text.")
        .property("bytes", &TextFile::bytes)
        .doc("Its content as bytes.");
}

}  // namespace

void AssetBindings::bind(lua::State& state) {
    bindAssets(state.classes());
}

}  // namespace engine
