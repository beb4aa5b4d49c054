/*
 * Turns a source tree with a bundles.json into bundle files plus a manifest bundle, and prints the
 * contents of a finished bundle. build drives a Builder through fixed steps: readPlan fills
 * bundles_ and byName_, checkSprites and resolveDependencies work on them, assemble packs the
 * bytes in memory and writeAll puts them on disk. The order matters, because assemble copies the
 * dependency lists into the manifest and so has to follow resolveDependencies. A failing step
 * throws, and build turns the exception into Result::error.
 */
#include "engine/assets/build/BundleBuilder.h"

#include "engine/assets/build/SourceReader.h"

#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/ManifestTable.h"
#include "engine/io/JsonText.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

// The path is the lower-cased bundle name; it serves as the key in byName_, as the text other
// bundles depend on and as the file path below the output directory.
struct SourceBundle {
    std::string path;
    std::vector<SourceAsset> assets;
    std::vector<std::string> dependencies;  // declared first, then found, each once
};

// Keeps the order of first appearance, so adding b, a, b leaves b, a. That order goes into the
// manifest.
void addUnique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Expects a name already in lower case. The name becomes a path below the output directory, so an
// outer slash, a backslash or ".." anywhere is refused, even in "a..b".
void checkBundleName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find("..") != std::string::npos || name.find('\\') != std::string::npos) {
        throw BuildError("bad bundle name '" + name + "'");
    }
    // Compares with "streamingassets", as name is lower-cased. Where file names ignore case, such
    // a bundle would land on the manifest's own file.
    if (name == toLower(BundleBuilder::kManifestBundle)) {
        throw BuildError("bundle name '" + name + "' is reserved for the manifest");
    }
}

const SourceAsset* findAsset(const SourceBundle& bundle, const std::string& name) {
    for (const SourceAsset& asset : bundle.assets) {
        if (asset.entry.name == name) return &asset;
    }
    return nullptr;
}

class Builder {
public:
    Builder(fs::path root, const BundleBuilder::Options& options)
        : root_(std::move(root)), options_(options) {}

    void readPlan() {
        const Bytes text = SourceReader::readFile(root_, "bundles.json");
        std::string problem;
        // The ordered parser keeps the bundles in the order they are written in, which becomes the
        // order of packing, of the manifest and of Result::written.
        const std::optional<ordered_json> parsed = io::JsonText::parseOrdered(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &problem);
        if (!parsed) throw BuildError("bundles.json is not valid JSON (" + problem + ")");
        const ordered_json& doc = *parsed;
        if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object()) {
            throw BuildError("bundles.json must be an object with a \"bundles\" object");
        }
        for (const auto& [rawName, value] : doc["bundles"].items())
            readBundle(rawName, value);
        const ordered_json base = doc.value("baseScripts", ordered_json(false));
        if (!base.is_boolean())
            throw BuildError("bundles.json: \"baseScripts\" must be true or false");
        // Base scripts are added before dependencies are resolved, so a package's bundle may
        // declare a dependency on them. A package bundle of the same name makes this step fail as
        // a name used twice.
        if (base.get<bool>()) addBaseScripts();
    }

    // Checks the declared dependencies, then adds those found in materials and templates. It needs
    // the whole plan read, because a bundle may refer to one listed after it.
    void resolveDependencies() {
        for (SourceBundle& bundle : bundles_) {
            for (const std::string& dep : bundle.dependencies) {
                if (!byName_.count(dep)) {
                    throw BuildError("bundle '" + bundle.path + "' depends on unknown bundle '" +
                                     dep + "'");
                }
            }
            for (const SourceAsset& asset : bundle.assets)
                findReferences(bundle, asset);
        }
        // A second pass, since a cycle can arise from asset references alone and those are
        // complete only after the first loop.
        for (const SourceBundle& bundle : bundles_)
            checkCycles(bundle.path, {});
    }

    void checkSprites() const {
        for (const SourceBundle& bundle : bundles_) {
            for (const SourceAsset& asset : bundle.assets) {
                if (asset.entry.type == AssetType::Sprite) checkSprite(bundle, asset);
            }
        }
    }

    // Every bundle's bytes and then the manifest's, in manifest order.
    std::vector<std::pair<std::string, Bytes>> assemble() const {
        std::vector<std::pair<std::string, Bytes>> files;
        ManifestTable manifest;
        for (const SourceBundle& bundle : bundles_) {
            Bytes bytes = pack(bundle.path, bundle.assets);
            // The hash covers the packed bytes and must be taken before they are moved into files.
            manifest.add({bundle.path, ManifestTable::contentHash(bytes), bundle.dependencies});
            files.emplace_back(bundle.path, std::move(bytes));
        }
        // The manifest is packed last because it holds the other bundles' hashes, and it does not
        // list itself. Its asset is put together by hand because SourceReader refuses the manifest
        // type.
        const std::string text = manifest.serialize();
        SourceAsset asset;
        asset.entry.name = toLower(BundleBuilder::kManifestAsset);
        asset.entry.type = AssetType::Manifest;
        asset.entry.entry = "data/" + asset.entry.name + ".json";
        asset.data.assign(text.begin(), text.end());
        files.emplace_back(BundleBuilder::kManifestBundle,
                           pack(BundleBuilder::kManifestBundle, {std::move(asset)}));
        return files;
    }

private:
    void addBaseScripts() {
        if (options_.baseScripts.empty())
            throw BuildError("bundles.json asks for the base scripts, but none were given");
        for (const BundleBuilder::FileBundle& base : options_.baseScripts) {
            ordered_json files = ordered_json::array();
            // Each file is phrased as a bundles.json entry so that readBundle applies its usual
            // checks. Joining the root with an absolute path gives that path itself, which lets
            // these files lie outside the source tree. A file class.lua becomes the text asset
            // "class.lua.bytes".
            for (const fs::path& file : base.files) {
                files.push_back({{"file", file.string()},
                                 {"name", file.filename().string() + ".bytes"},
                                 {"type", "text"}});
            }
            readBundle(base.name, files);
        }
    }

    void readBundle(const std::string& rawName, const ordered_json& value) {
        const std::string name = toLower(rawName);
        checkBundleName(name);
        if (byName_.count(name)) throw BuildError("bundle name '" + name + "' is used twice");
        if (!value.is_array() && !value.is_object()) {
            throw BuildError("bundle '" + name + "' must be a file list or an object");
        }
        // The conditional yields a temporary that the reference keeps alive to the end of the
        // method. An object without "files" gives null here, which the next check refuses.
        const ordered_json& files = value.is_array() ? value : value.value("files", ordered_json());
        if (!files.is_array()) throw BuildError("bundle '" + name + "' has no file list");
        SourceBundle bundle;
        bundle.path = name;
        for (const ordered_json& item : files) {
            SourceAsset asset = SourceReader::readAsset(root_, name, item);
            // Asset names are already lower-cased, so "Icon" and "icon" in one bundle clash.
            if (findAsset(bundle, asset.entry.name)) {
                throw BuildError("bundle '" + name + "': asset name '" + asset.entry.name +
                                 "' is used twice");
            }
            bundle.assets.push_back(std::move(asset));
        }
        if (value.is_object()) {
            for (const auto& dep : value.value("dependencies", ordered_json::array())) {
                if (!dep.is_string()) throw BuildError("bundle '" + name + "': bad dependency");
                addUnique(bundle.dependencies, toLower(dep.get<std::string>()));
            }
        }
        // Stores an index, not a pointer, because bundles_ may move its elements as it grows. It
        // has to be taken before the push_back.
        byName_[name] = bundles_.size();
        bundles_.push_back(std::move(bundle));
    }

    // A reference inside the same bundle is no dependency; recording it would make checkCycles
    // report the bundle as depending on itself.
    void addFound(SourceBundle& bundle, const std::string& target) {
        if (target != bundle.path) addUnique(bundle.dependencies, target);
    }

    // A material's texture names a texture of its own bundle or "bundle@asset".
    void findMaterialTextures(SourceBundle& bundle, const SourceAsset& asset) {
        const json doc = SourceReader::parseJson(asset.data, "material '" + asset.entry.name + "'");
        const json textures = doc.value("textures", json::object());
        for (const auto& [property, value] : textures.items()) {
            const std::string where = "bundle '" + bundle.path + "', material '" +
                                      asset.entry.name + "', texture " + property;
            if (!value.is_string()) throw BuildError(where + ": not an asset name");
            std::string address = toLower(value.get<std::string>());
            // The last '@' splits the address: "UI/Common@Atlas" gives the target "ui/common" and
            // the name "atlas", while a plain "atlas" is looked up in the material's own bundle.
            const size_t at = address.rfind('@');
            const std::string target =
                at == std::string::npos ? bundle.path : address.substr(0, at);
            const std::string name = at == std::string::npos ? address : address.substr(at + 1);
            auto found = byName_.find(target);
            const SourceAsset* texture =
                found == byName_.end() ? nullptr : findAsset(bundles_[found->second], name);
            // A texture that cannot be found stops the build, and so does an asset of another type
            // under that name.
            if (!texture || texture->entry.type != AssetType::Texture) {
                throw BuildError(where + ": no texture '" + address + "'");
            }
            addFound(bundle, target);
        }
    }

    // Walks arrays and objects to any depth; iterating an object gives its values, so keys are not
    // examined. A string may be ordinary text, so one whose part before the last '@' is no known
    // bundle is passed over without an error. The asset name after the '@' is not checked.
    void findTemplateReferences(SourceBundle& bundle, const json& node) {
        if (node.is_string()) {
            const std::string text = toLower(node.get<std::string>());
            const size_t at = text.rfind('@');
            if (at != std::string::npos && at > 0 && byName_.count(text.substr(0, at))) {
                addFound(bundle, text.substr(0, at));
            }
        } else if (node.is_structured()) {
            for (const json& child : node)
                findTemplateReferences(bundle, child);
        }
    }

    void findReferences(SourceBundle& bundle, const SourceAsset& asset) {
        if (asset.entry.type == AssetType::Material) findMaterialTextures(bundle, asset);
        if (asset.entry.type == AssetType::ObjectTemplate) {
            findTemplateReferences(bundle, SourceReader::parseJson(asset.data, asset.entry.name));
        }
    }

    // Walks the dependencies depth first. The trail is passed by value, so each branch keeps its
    // own way from the start, and two bundles sharing a dependency do not count as a cycle.
    void checkCycles(const std::string& path, std::vector<std::string> trail) const {
        if (acyclic_.count(path)) return;
        const size_t seen = std::find(trail.begin(), trail.end(), path) - trail.begin();
        trail.push_back(path);
        // For a path not met before, seen is the old trail size and the test fails. With the trail
        // a, b, c and the path b, seen is 1 and the size is now 4, so the message reads "b -> c ->
        // b" and leaves out a, which only leads into the cycle.
        if (seen + 1 < trail.size()) {
            std::string text;
            for (size_t i = seen; i < trail.size(); ++i)
                text += (i == seen ? "" : " -> ") + trail[i];
            throw BuildError("dependency cycle: " + text);
        }
        // The lookup finds every name: unknown declared ones were refused in resolveDependencies,
        // and found ones were checked against byName_ before being added.
        for (const std::string& dep : bundles_[byName_.at(path)].dependencies) {
            checkCycles(dep, trail);
        }
        // Marked only after all its dependencies have been walked; marking it on entry would end
        // the walk early and hide a cycle that leads back to it.
        acyclic_.insert(path);
    }

    static void checkSprite(const SourceBundle& bundle, const SourceAsset& sprite) {
        const std::string where =
            "bundle '" + bundle.path + "', sprite '" + sprite.entry.name + "'";
        const json& meta = sprite.entry.meta;
        const std::string textureName = meta.value("texture", std::string());
        const SourceAsset* texture = findAsset(bundle, textureName);
        if (!texture || texture->entry.type != AssetType::Texture) {
            throw BuildError(where + ": no texture '" + textureName + "' in the same bundle");
        }
        const json rect = meta.value("rect", json());
        if (!rect.is_array() || rect.size() != 4)
            throw BuildError(where + ": rect must be [x, y, w, h]");
        for (const json& v : rect) {
            if (!v.is_number()) throw BuildError(where + ": rect must be [x, y, w, h]");
        }
        const double x = rect[0], y = rect[1], w = rect[2], h = rect[3];
        // checkAsset stored both sizes when it decoded the texture, so they are present for any
        // asset of this type.
        const double width = texture->entry.meta["width"], height = texture->entry.meta["height"];
        // Touching the far edge is allowed: in a texture 64 wide, x 48 with w 16 ends at 64 and
        // passes, while x 49 ends at 65 and fails. A rect without area is refused.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) {
            throw BuildError(where + ": rect lies outside its texture");
        }
    }

    static Bytes pack(const std::string& path, const std::vector<SourceAsset>& assets) {
        BundleWriter writer(path);
        std::string why;
        for (const SourceAsset& asset : assets) {
            if (!writer.add(asset.entry, asset.data, &why)) throw BuildError(why);
        }
        Bytes bytes = writer.finish(&why);
        // Empty bytes are how finish reports failure, with the reason in why.
        if (bytes.empty()) throw BuildError("bundle '" + path + "': " + why);
        return bytes;
    }

    fs::path root_;
    const BundleBuilder::Options& options_;
    std::vector<SourceBundle> bundles_;
    std::map<std::string, size_t> byName_;
    mutable std::set<std::string> acyclic_;  // bundles whose dependencies are known to end
};

// Every file is written beside its target first and renamed only once all
// of them are on disk, so a failed write leaves the output as it was.
void writeAll(const fs::path& outDir, const std::vector<std::pair<std::string, Bytes>>& files) {
    std::vector<std::pair<fs::path, fs::path>> staged;  // temporary, target
    auto discard = [&staged] {
        std::error_code ignored;
        for (const auto& [temp, target] : staged)
            fs::remove(temp, ignored);
    };
    for (const auto& [path, bytes] : files) {
        const fs::path target = outDir / path;
        fs::path temp = target;
        // Appending to the file name keeps the temporary in the target's directory, so ui/main is
        // first written as ui/main.partial and the rename stays within one directory.
        temp += ".partial";
        std::error_code ec;
        // The error code is not examined here: without the directory the stream cannot open, and
        // the check after the write reports that.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Recorded before the check, so that discard also removes the file whose write has just
        // failed.
        staged.emplace_back(temp, target);
        if (!out.flush()) {
            discard();
            throw BuildError("cannot write " + temp.string());
        }
    }
    // By now each stream has been closed at the end of its loop pass, so the renames move finished
    // files.
    for (const auto& [temp, target] : staged)
        fs::rename(temp, target);
}

}  // namespace

// Besides BuildError, the handler takes other standard exceptions, such as the JSON library's when
// "file" is not a string. ok is set last, so a failure in any step leaves it false.
BundleBuilder::Result BundleBuilder::build(const fs::path& sourceDir, const fs::path& outDir,
                                           const Options& options) {
    Result result;
    try {
        Builder builder(sourceDir, options);
        builder.readPlan();
        builder.checkSprites();
        builder.resolveDependencies();
        const auto files = builder.assemble();
        writeAll(outDir, files);
        for (const auto& file : files)
            result.written.push_back(file.first);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

bool BundleBuilder::list(const fs::path& bundleFile, std::ostream& out, std::ostream& err) {
    std::string why;
    auto archive = BundleArchive::openFile(bundleFile.string(), &why);
    if (!archive) {
        err << "cannot open bundle " << bundleFile.string() << ": " << why << "\n";
        return false;
    }
    out << "bundle " << archive->name() << "\n";
    for (const AssetEntry& asset : archive->index().assets()) {
        out << asset.name << "\t" << assetTypeName(asset.type);
        // Sprites are packed without a data path, so their lines end after the type.
        if (!asset.entry.empty()) out << "\t" << asset.entry;
        out << "\n";
    }
    return true;
}

}  // namespace engine
