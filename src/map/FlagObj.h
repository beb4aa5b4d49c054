#pragma once

#include <string>

#include "engine/assets/Material.h"
#include "engine/render/SkinnedMeshDrawable.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// A flag: the cloth's texture comes as a material built on `mat`, the pole
// as a sprite. Only the most recent pole request is applied.
class FlagObj : public engine::SwitchableComponent {
public:
    engine::Ref<engine::SpriteDrawable> sr;
    engine::Ref<engine::SkinnedMeshDrawable> srr;
    engine::Ref<engine::Material> mat;
    std::string poleUrl;

    void SetFlag(const std::string& url);
    void SetFlagPole(const std::string& url);

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
