// Bundles made by our own writer from a recipe in the input: each one written
// must open and give back every asset's bytes as written. The same bundle
// with a few bytes changed must still open cleanly or fail with an error.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleWriter.h"
#include "engine/scene/Log.h"

namespace {

[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);

using engine::AssetType;
using Bytes = engine::BundleWriter::Bytes;

constexpr AssetType kTypes[] = {AssetType::TextFile, AssetType::ObjectTemplate,
                                AssetType::Material,  AssetType::Texture,
                                AssetType::SoundClip, AssetType::Manifest};

void decodeAll(const Bytes& bundle) {
    std::string error;
    auto archive = engine::BundleArchive::open(std::make_shared<const Bytes>(bundle), &error);
    if (!archive) return fuzz::check(!error.empty(), "a refused bundle without an error");
    for (const auto& asset : archive->index().assets())
        engine::AssetDecoder::decode(*archive, asset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    engine::BundleWriter writer("fuzz/" + in.text(8));
    std::vector<std::pair<engine::AssetEntry, Bytes>> written;
    for (std::size_t n = in.below(6); n > 0; --n) {
        engine::AssetEntry asset;
        asset.name = "a" + in.text(8);
        asset.type = kTypes[in.below(std::size(kTypes))];
        auto meta = nlohmann::json::parse(in.text(32), nullptr, false);
        if (meta.is_object()) asset.meta = std::move(meta);
        Bytes bytes = in.bytes(256);
        std::string error;
        if (writer.add(asset, bytes, &error)) written.emplace_back(asset, std::move(bytes));
    }
    std::string error;
    Bytes bundle = writer.finish(&error);
    // A name the index cannot hold is refused with a reason, not thrown.
    if (bundle.empty()) {
        fuzz::check(!error.empty(), "the writer failed without a reason");
        return 0;
    }

    auto archive = engine::BundleArchive::open(std::make_shared<const Bytes>(bundle), &error);
    fuzz::check(archive != nullptr, "a written bundle does not open");
    for (const auto& [asset, bytes] : written) {
        const engine::AssetEntry* entry = archive->index().find(asset.name);
        fuzz::check(entry != nullptr, "a written asset is missing");
        auto read = archive->read(*entry, &error);
        fuzz::check(read && *read == bytes, "an asset reads back other bytes");
        engine::AssetDecoder::decode(*archive, *entry);
    }

    for (std::size_t edits = in.below(5); edits > 0; --edits) {
        std::size_t at = in.below(bundle.size());
        bundle[at] = in.byte();
    }
    decodeAll(bundle);
    return 0;
}
