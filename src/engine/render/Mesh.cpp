/*
 * Creates meshes through the asset store, empties their arrays and checks their triangle indices.
 */
#include "engine/render/Mesh.h"

namespace engine {

Ref<Mesh> Mesh::create(std::string name) {
    return AssetStore::instance().adopt(std::make_unique<Mesh>(std::move(name)));
}

void Mesh::clear() {
    vertices.clear();
    uv.clear();
    uv2.clear();
    colors.clear();
    triangles.clear();
}

// Ignores uv, uv2 and colors, whose lengths may differ; a mesh without triangles passes.
bool Mesh::isValid() const {
    if (triangles.size() % 3 != 0) return false;
    for (int32_t index : triangles)
        if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return false;
    return true;
}

}  // namespace engine
