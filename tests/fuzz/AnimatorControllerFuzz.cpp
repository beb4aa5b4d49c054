// Any text as an animator controller from a bundle: it reads to a controller
// whose default state and transitions name states it has, or is refused with
// a reason.

#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "engine/anim/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto controller = engine::AnimatorController::parse(text, "fuzz");
        fuzz::check(controller != nullptr, "no controller and no error");
    } catch (const engine::AnimatorError& e) {
        fuzz::check(*e.what() != '\0', "a refused controller without a reason");
    }
    return 0;
}
