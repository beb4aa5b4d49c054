/*
 * Holds a drawable texture with its depth setting and passes requests for temporaries and the
 * active texture to the current RenderSystem. getTemporary and setActive need a running system and
 * throw without one; releaseTemporary and active tolerate its absence, so a late release is
 * harmless.
 */
#include "engine/render/RenderTexture.h"

#include "engine/render/RenderSystem.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name)
    : Texture(width, height, std::move(name)), depthBits_(depthBits) {}

Ref<RenderTexture> RenderTexture::create(int width, int height, int depthBits, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<RenderTexture>(width, height, depthBits, std::move(name)));
}

Ref<RenderTexture> RenderTexture::getTemporary(int width, int height, int depthBits) {
    return RenderSystem::current().getTemporary(width, height, depthBits);
}

void RenderTexture::releaseTemporary(const Ref<RenderTexture>& texture) {
    if (auto* system = RenderSystem::currentOrNull()) system->releaseTemporary(texture);
}

Ref<RenderTexture> RenderTexture::active() {
    auto* system = RenderSystem::currentOrNull();
    return system ? system->active() : nullptr;
}

void RenderTexture::setActive(Ref<RenderTexture> texture) {
    RenderSystem::current().setActive(std::move(texture));
}

// The depth values are emptied before the base class destroys the rest.
void RenderTexture::destroyNow() {
    depth_ = {};
    Texture::destroyNow();
}

}  // namespace engine
