#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/gui/SharedTexture.h"

namespace engine::gui {

// One entry of a package: a picture (a whole texture or a sprite), a sound,
// or a component whose child tree objects are made from. Assets load from
// the package's resource bundle the first time they are asked for.
struct PackageItem {
    enum class Kind { Image, Sprite, Sound, Component };

    std::string id;
    Kind kind = Kind::Image;
    std::string asset;                       // asset name in the resource bundle
    glm::vec2 size{0.0f};                    // components
    nlohmann::json tree;                     // a component's description
    std::shared_ptr<SharedTexture> texture;  // images and sprites, once loaded
    Ref<Sprite> sprite;
    Ref<SoundClip> sound;
};

}  // namespace engine::gui
