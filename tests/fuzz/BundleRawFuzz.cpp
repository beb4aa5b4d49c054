// Any bytes offered as a bundle file: the open either fails with an error or
// gives an archive whose every asset reads and decodes or reports why not.

#include <cstdint>
#include <memory>

#include "FuzzInput.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/BundleArchive.h"
#include "engine/scene/Log.h"

namespace {
[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const engine::BundleArchive::Bytes>(data, data + size);
    std::string error;
    auto archive = engine::BundleArchive::open(bytes, &error);
    if (!archive) {
        fuzz::check(!error.empty(), "a refused bundle without an error");
        return 0;
    }
    for (const auto& asset : archive->index().assets())
        engine::AssetDecoder::decode(*archive, asset);
    return 0;
}
