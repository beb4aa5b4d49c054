#pragma once

#include "engine/assets/BundleArchive.h"
#include "engine/assets/Image.h"
#include "engine/assets/ManifestTable.h"
#include "engine/assets/Sound.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace engine {

// An asset's data made ready off the main thread: pixels, samples, bytes or
// parsed JSON. Sprites decode to nothing (they are made from their texture).
struct DecodedAsset {
    using Payload = std::variant<std::monostate, Image, Sound, std::vector<uint8_t>, nlohmann::json,
                                 ManifestTable>;
    Payload payload;
    std::string error;  // set when the entry does not read or decode
};

// Reads and decodes bundle entries; thread-safe, touches no engine object.
class AssetDecoder {
public:
    static DecodedAsset decode(const BundleArchive& archive, const AssetEntry& asset);
};

}  // namespace engine
