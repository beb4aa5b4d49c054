#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Decoded audio: interleaved float samples in [-1, 1]. Plain data so it can be
// decoded on a worker thread.
struct Sound {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }

    // RIFF WAVE (PCM 8/16/24/32-bit, float 32/64-bit) or Ogg Vorbis, told apart by
    // their magic bytes; none with `error` set otherwise.
    static std::optional<Sound> decode(std::span<const uint8_t> bytes,
                                       std::string* error = nullptr);
    static std::optional<Sound> decodeWav(std::span<const uint8_t> bytes, std::string* error);
    static std::optional<Sound> decodeOgg(std::span<const uint8_t> bytes, std::string* error);
    // 16-bit PCM WAV bytes of the samples (tests and tools make clips with it).
    std::vector<uint8_t> encodeWav16() const;
};

}  // namespace engine
