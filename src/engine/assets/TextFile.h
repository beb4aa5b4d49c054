#pragma once

#include "engine/assets/AssetStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Any bytes from a bundle; text() reads them as UTF-8.
class TextFile : public Asset {
public:
    explicit TextFile(std::vector<uint8_t> bytes, std::string name = {});
    static Ref<TextFile> create(std::vector<uint8_t> bytes, std::string name = {});

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes as text, without a leading UTF-8 byte-order mark.
    std::string text() const;

protected:
    void teardown() override;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace engine
