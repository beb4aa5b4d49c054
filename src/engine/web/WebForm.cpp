/*
 * Collects form parts in one list, storing text values as raw bytes too, so fields and files share
 * one layout and differ by isFile.
 */
#include "engine/web/WebForm.h"

namespace engine {

void WebForm::addField(std::string name, std::string value) {
    const auto* begin = reinterpret_cast<const uint8_t*>(value.data());
    parts_.push_back({std::move(name), {begin, begin + value.size()}, {}, {}, false});
}

void WebForm::addFile(std::string name, std::vector<uint8_t> bytes, std::string fileName,
                      std::string contentType) {
    parts_.push_back(
        {std::move(name), std::move(bytes), std::move(fileName), std::move(contentType), true});
}

}  // namespace engine
