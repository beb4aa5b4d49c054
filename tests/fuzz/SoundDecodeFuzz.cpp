// Any bytes offered as a sound clip (WAV or Ogg Vorbis from a bundle): the
// decode gives whole frames for the channels it reports, or no sound and a
// reason.

#include <cstdint>
#include <span>
#include <string>

#include "FuzzInput.h"
#include "engine/assets/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto sound = engine::Sound::decode(std::span<const std::uint8_t>(data, size), &error);
    if (!sound) {
        fuzz::check(!error.empty(), "a refused sound without a reason");
        return 0;
    }
    fuzz::check(sound->channels > 0 && sound->frequency > 0, "a sound without a layout");
    fuzz::check(sound->samples.size() % sound->channels == 0, "a sound with a partial frame");
    return 0;
}
