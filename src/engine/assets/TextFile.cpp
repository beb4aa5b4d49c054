/*
 * Holds a bundle entry's bytes unchanged and builds a string from them on request, leaving a
 * byte-order mark out of the copy.
 */
#include "engine/assets/TextFile.h"

namespace engine {

TextFile::TextFile(std::vector<uint8_t> bytes, std::string name)
    : Asset(std::move(name)), bytes_(std::move(bytes)) {}

Ref<TextFile> TextFile::create(std::vector<uint8_t> bytes, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<TextFile>(std::move(bytes), std::move(name)));
}

std::string TextFile::text() const {
    size_t skip = 0;
    // The size test comes first, so a file under three bytes is not indexed past its end.
    if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
    return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

void TextFile::teardown() {
    bytes_ = {};
    Asset::teardown();
}

}  // namespace engine
