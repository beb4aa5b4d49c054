/*
 * Routes libasound's messages into the log. install sets fromAlsa as the library's handler, which
 * formats a message and passes it to take. Between beginOpening and endOpening, take stores
 * messages in kept_; otherwise it logs them at once. One mutex guards the flags and the list, and
 * both take and endOpening release it before logging.
 */
#include "engine/audio/AlsaMessages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/scene/Log.h"

#if CITY_WITH_ALSA
#include <alsa/asoundlib.h>
#endif

namespace engine {
namespace {

#if CITY_WITH_ALSA
void fromAlsa(const char*, int, const char*, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string message = text;
    // Codes may arrive negated, while strerror expects the positive number, so -2 is looked up as
    // 2.
    if (err != 0) message += std::string(": ") + std::strerror(err < 0 ? -err : err);
    AlsaMessages::instance().take(std::move(message));
}
#endif

}  // namespace

AlsaMessages& AlsaMessages::instance() {
    static AlsaMessages messages;
    return messages;
}

void AlsaMessages::install() {
    std::lock_guard lock(mutex_);
    if (installed_) return;
    installed_ = true;
#if CITY_WITH_ALSA
    snd_lib_error_set_handler(fromAlsa);
#endif
}

void AlsaMessages::beginOpening() {
    std::lock_guard lock(mutex_);
    opening_ = true;
    kept_.clear();
}

void AlsaMessages::endOpening() {
    std::vector<std::string> kept;
    {
        std::lock_guard lock(mutex_);
        opening_ = false;
        kept.swap(kept_);
    }
    if (kept.empty()) return;
    // The last says where the lookup ended; the ones before, how it got there.
    if (kept.size() == 1) {
        log::info("ALSA while opening the sound device: {}", kept.back());
    } else {
        log::info("ALSA while opening the sound device: {} (the last of {} messages)", kept.back(),
                  kept.size());
    }
}

void AlsaMessages::take(std::string message) {
    {
        std::lock_guard lock(mutex_);
        if (opening_) {
            kept_.push_back(std::move(message));
            return;
        }
    }
    log::warning("ALSA: {}", message);
}

}  // namespace engine
