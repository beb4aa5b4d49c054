/*
 * Opens an SDL audio device and feeds it mixed blocks through SDL's queue instead of a callback.
 * Objects come from open, with the device already running, and the destructor undoes both SDL
 * steps. Without SDL the same members exist as stubs, and open just reports an error.
 */
#include "engine/audio/SdlAudioBackend.h"

#include "engine/audio/AlsaMessages.h"

#if CITY_WITH_SDL
#include <SDL.h>
#endif

namespace engine {

#if CITY_WITH_SDL

namespace {
// More than this much queued means the device fell behind the frame clock:
// drop a frame's audio rather than let latency grow.
constexpr double kMaxQueuedSeconds = 0.25;
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(int rate, std::string* error) {
    AlsaMessages& alsa = AlsaMessages::instance();
    alsa.install();
    alsa.beginOpening();
    // Ends the opening stage on every return path, the failures included.
    struct Opened {
        AlsaMessages& alsa;
        ~Opened() { alsa.endOpening(); }
    } opened{alsa};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main thread
    SDL_AudioSpec have{};
    // The last 0 allows no format changes, so SDL converts as needed and rate holds for the queue
    // sums in submit.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(device, rate));
}

SdlAudioBackend::~SdlAudioBackend() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::submit(std::span<const float> stereo) {
    // A frame is two floats, 8 bytes: at 48000 Hz, 96000 queued bytes make 0.25 s.
    const double queued = SDL_GetQueuedAudioSize(device_) / (sizeof(float) * 2.0 * rate_);
    if (queued > kMaxQueuedSeconds) return;
    SDL_QueueAudio(device_, stereo.data(), static_cast<Uint32>(stereo.size_bytes()));
}

#else

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(int, std::string* error) {
    if (error) *error = "built without SDL";
    return nullptr;
}

SdlAudioBackend::~SdlAudioBackend() = default;

void SdlAudioBackend::submit(std::span<const float>) {}

#endif

}  // namespace engine
