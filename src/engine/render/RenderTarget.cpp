/*
 * Gives cameras and blits a texture to draw into, and forwards the pool and the active target to
 * the current RenderSystem. Borrowing or setting the active target throws std::logic_error when no
 * system runs, while giving back does nothing and asking for the active target yields null.
 */
#include "engine/render/RenderTarget.h"

#include "engine/render/RenderSystem.h"

namespace engine {

RenderTarget::RenderTarget(int width, int height, int depthBits, std::string name)
    : Texture(width, height, std::move(name)), depthBits_(depthBits) {}

Ref<RenderTarget> RenderTarget::create(int width, int height, int depthBits, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<RenderTarget>(width, height, depthBits, std::move(name)));
}

Ref<RenderTarget> RenderTarget::borrow(int width, int height, int depthBits) {
    return RenderSystem::current().borrow(width, height, depthBits);
}

void RenderTarget::giveBack(const Ref<RenderTarget>& texture) {
    if (auto* system = RenderSystem::currentOrNull()) system->giveBack(texture);
}

Ref<RenderTarget> RenderTarget::active() {
    auto* system = RenderSystem::currentOrNull();
    return system ? system->active() : nullptr;
}

void RenderTarget::setActive(Ref<RenderTarget> texture) {
    RenderSystem::current().setActive(std::move(texture));
}

// Empties the depth values first, then lets the base class tear down the colour pixels.
void RenderTarget::teardown() {
    depth_ = {};
    Texture::teardown();
}

}  // namespace engine
