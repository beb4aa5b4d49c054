#pragma once

#include "engine/assets/Material.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

class RenderContext;

// Base of everything a camera draws. Subclasses (sprites, meshes, particle
// renderers of other modules) emit their geometry through the context.
//
// baseMaterial() is what is drawn: the assigned asset until material() is
// first used, from then on the renderer's own copy, so changing it never
// shows through the asset or through other renderers sharing it.
class Drawable : public SwitchableComponent {
public:
    Ref<Material> baseMaterial() const { return instance_ ? instance_ : shared_; }
    // The same without taking a handle (what every frame's drawing reads).
    Material* drawnMaterial() const { return instance_ ? instance_.get() : shared_.get(); }
    void setBaseMaterial(Ref<Material> material);
    // The renderer's own material, copied from the shared one on first use
    // (a fresh default material when there is none).
    Material* material();
    void setMaterial(Ref<Material> material);
    bool hasInstancedMaterial() const { return static_cast<bool>(instance_); }

    int drawOrder() const { return drawOrder_; }
    void setDrawOrder(int order) { drawOrder_ = order; }
    // The material's queue, else the renderer kind's default.
    int materialOrder() const;

    virtual void draw(RenderContext& context) = 0;

    unsigned frameHooks() const override { return 0; }
    RosterKind rosterKind() const final { return RosterKind::Drawables; }
    void onDestroy() override;

protected:
    virtual int defaultRenderQueue() const { return Material::kDefaultRenderQueue; }
    virtual const char* defaultShader() const;

private:
    Ref<Material> shared_;
    Ref<Material> instance_;
    int drawOrder_ = 0;
};

}  // namespace engine
