/*
 * Ties a texture to a rectangle and a pivot, both stored just as given, and create hands the new
 * sprite to the AssetStore.
 */
#include "engine/assets/Sprite.h"

namespace engine {

Sprite::Sprite(Ref<Texture> texture, glm::vec4 rect, glm::vec2 pivot, std::string name)
    : Asset(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}

Ref<Sprite> Sprite::create(Ref<Texture> texture, glm::vec4 rect, glm::vec2 pivot,
                           std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<Sprite>(std::move(texture), rect, pivot, std::move(name)));
}

}  // namespace engine
