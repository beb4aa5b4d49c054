#pragma once

#include "engine/assets/Texture.h"
#include "engine/scene/Ref.h"
#include "engine/web/DownloadHandlerBuffer.h"

#include <string>

namespace engine {

// Collects a picture (PNG or JPEG) and decodes it into a texture once the
// transfer has succeeded. A body that does not decode fails the request.
class DownloadHandlerTexture : public DownloadHandlerBuffer {
public:
    explicit DownloadHandlerTexture(std::string textureName = {})
        : textureName_(std::move(textureName)) {}

    std::string finish(const WebRequest& request) override;

    // Null until the request has completed with success.
    Ref<Texture> texture() const { return texture_; }

private:
    std::string textureName_;
    Ref<Texture> texture_;
};

}  // namespace engine
