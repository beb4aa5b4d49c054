/*
 * Builds an asset around a manifest table that answers its queries.
 */
#include "engine/assets/BundleManifest.h"

namespace engine {

BundleManifest::BundleManifest(ManifestTable table, std::string name)
    : Asset(std::move(name)), table_(std::move(table)) {}

}  // namespace engine
