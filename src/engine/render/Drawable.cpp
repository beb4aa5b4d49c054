/*
 * Gives a drawable a private material copy when material() is first called, and destroys that copy
 * when a new base material is set or the component goes away.
 */
#include "engine/render/Drawable.h"

#include "engine/render/Shader.h"

namespace engine {

void Drawable::setBaseMaterial(Ref<Material> material) {
    // Just the private copy is destroyed; the shared material may serve other drawables.
    if (instance_) engine::destroy(*instance_);
    instance_ = nullptr;
    shared_ = std::move(material);
}

Material* Drawable::material() {
    if (!instance_) {
        instance_ = shared_ ? Material::instantiate(*shared_) : Material::create(defaultShader());
        if (!shared_) instance_->setDrawOrder(defaultRenderQueue());
    }
    return instance_.get();
}

void Drawable::setMaterial(Ref<Material> material) {
    setBaseMaterial(std::move(material));
}

int Drawable::materialOrder() const {
    const Material* m = drawnMaterial();
    return m ? m->drawOrder() : defaultRenderQueue();
}

const char* Drawable::defaultShader() const {
    return ShaderLibrary::kDefault;
}

void Drawable::onDestroy() {
    if (instance_) engine::destroy(*instance_);
}

}  // namespace engine
