/*
 * Keeps a renderer's shared material apart from its private copy, which is made on first use of
 * material() and destroyed when the shared one is replaced or the renderer goes.
 */
#include "engine/render/Renderer.h"

#include "engine/render/Shader.h"

namespace engine {

void Renderer::setSharedMaterial(Ref<Material> material) {
    if (instance_) engine::destroy(*instance_);
    instance_ = nullptr;
    shared_ = std::move(material);
}

// Later calls return the same copy, so changes to it leave the shared material alone. Without a
// shared material it starts from the default shader and queue.
Material* Renderer::material() {
    if (!instance_) {
        instance_ = shared_ ? Material::instantiate(*shared_) : Material::create(defaultShader());
        if (!shared_) instance_->setRenderQueue(defaultRenderQueue());
    }
    return instance_.get();
}

void Renderer::setMaterial(Ref<Material> material) {
    setSharedMaterial(std::move(material));
}

int Renderer::renderQueue() const {
    Ref<Material> m = sharedMaterial();
    return m ? m->renderQueue() : defaultRenderQueue();
}

const char* Renderer::defaultShader() const {
    return ShaderLibrary::kDefault;
}

void Renderer::onDestroy() {
    if (instance_) engine::destroy(*instance_);
}

}  // namespace engine
