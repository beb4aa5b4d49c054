/*
 * Decodes the buffered body into a texture and reports a failed decode as the request's error
 * text.
 */
#include "engine/web/DownloadHandlerTexture.h"

#include "engine/web/WebRequest.h"

namespace engine {

std::string DownloadHandlerTexture::finish(const WebRequest& request) {
    texture_ = Texture::fromBytes(data(), textureName_);
    if (!texture_) return "Cannot decode the picture from " + request.url();
    return {};
}

}  // namespace engine
