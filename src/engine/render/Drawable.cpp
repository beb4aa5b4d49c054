#include "engine/render/Drawable.h"

#include "engine/render/Shader.h"

namespace engine {

void Drawable::setSharedMaterial(Ref<Material> material) {
    if (instance_) engine::destroy(*instance_);
    instance_ = nullptr;
    shared_ = std::move(material);
}

Material* Drawable::material() {
    if (!instance_) {
        instance_ = shared_ ? Material::instantiate(*shared_) : Material::create(defaultShader());
        if (!shared_) instance_->setRenderQueue(defaultRenderQueue());
    }
    return instance_.get();
}

void Drawable::setMaterial(Ref<Material> material) {
    setSharedMaterial(std::move(material));
}

int Drawable::renderQueue() const {
    Ref<Material> m = sharedMaterial();
    return m ? m->renderQueue() : defaultRenderQueue();
}

const char* Drawable::defaultShader() const {
    return ShaderLibrary::kDefault;
}

void Drawable::onDestroy() {
    if (instance_) engine::destroy(*instance_);
}

}  // namespace engine
