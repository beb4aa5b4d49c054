// Any bytes offered as a picture (a downloaded icon, a bundle's texture): the
// decode gives pixels for exactly the size it reports, or no picture and a
// reason. The size guard keeps the decoder's buffers within what the data
// could hold.

#include <cstdint>
#include <span>
#include <string>

#include "FuzzInput.h"
#include "engine/assets/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto image = engine::Image::decode(std::span<const std::uint8_t>(data, size), &error);
    if (!image) {
        fuzz::check(!error.empty(), "a refused picture without a reason");
        return 0;
    }
    fuzz::check(image->width > 0 && image->height > 0, "a picture without a size");
    fuzz::check(image->pixels.size() == std::size_t(image->width) * image->height * 4,
                "pixels for another size than reported");
    return 0;
}
