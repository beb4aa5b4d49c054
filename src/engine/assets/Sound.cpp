/*
 * Turns WAV and Ogg Vorbis bytes into interleaved float samples, and samples back into 16-bit WAV.
 * decode picks the format by its first four bytes. The WAV path walks the chunks, takes the layout
 * from the format chunk and converts the first data chunk it meets; the Ogg path checks the
 * headers, then lets stb_vorbis decode everything to 16-bit values and scales those.
 */
#include "engine/assets/Sound.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/assets/VorbisHeaders.h"

namespace engine {
namespace {

uint32_t readU32(const uint8_t* p) {
    // The top byte is widened to unsigned first, as shifting a set high bit into an int's sign
    // would go wrong.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool startsWith(std::span<const uint8_t> bytes, const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

struct WavFormat {
    int tag = 0;  // 1 integer PCM, 3 IEEE float
    int channels = 0;
    int frequency = 0;
    int bits = 0;
    int blockAlign = 0;
};

std::optional<Sound> fail(std::string* error, const char* text) {
    if (error) *error = text;
    return std::nullopt;
}

// The caller has checked that all of the chunk's bytes are present; the sizes here make sure that
// the fields read lie inside it. The extensible form keeps its real tag at offset 24, so it needs
// the longer 40-byte chunk.
bool parseFormat(const uint8_t* p, uint32_t size, WavFormat& format) {
    if (size < 16) return false;
    format.tag = readU16(p);
    format.channels = readU16(p + 2);
    format.frequency = static_cast<int>(readU32(p + 4));
    format.blockAlign = readU16(p + 12);
    format.bits = readU16(p + 14);
    constexpr int kExtensible = 0xFFFE;
    if (format.tag == kExtensible) {
        if (size < 40) return false;
        format.tag = readU16(p + 24);  // first two bytes of the sub-format GUID
    }
    return true;
}

// Expects a format that passed supported: the last branch of each kind takes whatever width is
// left, 64-bit for floats and 32-bit for integers.
float sampleAt(const uint8_t* p, const WavFormat& f) {
    if (f.tag == 3) {
        if (f.bits == 32) {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        double v;
        std::memcpy(&v, p, 8);
        return static_cast<float>(v);
    }
    switch (f.bits) {
        case 8:
            // Eight-bit WAV samples are unsigned with silence at 128, so 0 gives -1.0 and 255
            // gives about 0.992.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(readU16(p)) / 32768.0f;
        case 24: {
            // The three bytes fill the top of the word so that shifting back down extends the
            // sign: FF FF FF becomes 0xFFFFFF00 and then -1.
            int32_t v = static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 |
                                             uint32_t(p[2]) << 24) >>
                        8;
            return v / 8388608.0f;
        }
        default:
            return static_cast<int32_t>(readU32(p)) / 2147483648.0f;
    }
}

bool supported(const WavFormat& f) {
    if (f.channels <= 0 || f.frequency <= 0) return false;
    const bool pcm = f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool flt = f.tag == 3 && (f.bits == 32 || f.bits == 64);
    // The block size must match the layout exactly, such as 4 for 16-bit stereo. This keeps the
    // division by it in decodeWav away from zero and its sample reads inside the chunk.
    return (pcm || flt) && f.blockAlign == f.channels * f.bits / 8;
}

}  // namespace

std::optional<Sound> Sound::decode(std::span<const uint8_t> bytes, std::string* error) {
    if (startsWith(bytes, "RIFF")) return decodeWav(bytes, error);
    if (startsWith(bytes, "OggS")) return decodeOgg(bytes, error);
    return fail(error, "not a WAV or Ogg Vorbis stream");
}

std::optional<Sound> Sound::decodeWav(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || !startsWith(bytes, "RIFF") ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail(error, "not a RIFF WAVE stream");
    }
    WavFormat format;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t size = readU32(chunk + 4);
        const size_t body = pos + 8;
        // Subtracting from the total cannot wrap, as the loop condition keeps body within the
        // data, and no sum with a huge size is needed.
        if (size > bytes.size() - body)
            return fail(error, "WAV chunk runs past the end of the data");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!parseFormat(chunk + 8, size, format)) return fail(error, "bad WAV format chunk");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail(error, "WAV data chunk before its format chunk");
            if (!supported(format)) return fail(error, "unsupported WAV sample format");
            Sound sound;
            sound.channels = format.channels;
            sound.frequency = format.frequency;
            // Rounds down, so a partial last frame is dropped: 10 bytes in blocks of 4 give 2
            // frames.
            const size_t frames = size / format.blockAlign;
            const size_t bytesPerSample = format.bits / 8;
            sound.samples.resize(frames * format.channels);
            for (size_t i = 0; i < sound.samples.size(); ++i) {
                sound.samples[i] = sampleAt(chunk + 8 + i * bytesPerSample, format);
            }
            return sound;
        }
        // A 5-byte chunk therefore advances by 6 past its header. Without the padding byte the
        // next tag would be read one byte early.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return fail(error, "WAV stream has no data chunk");
}

std::optional<Sound> Sound::decodeOgg(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail(error, "Ogg stream too large");
    // The headers are checked before stb_vorbis sees the stream, and a problem found there becomes
    // the error text.
    if (std::string problem = VorbisHeaders::problem(bytes); !problem.empty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    int channels = 0, frequency = 0;
    short* output = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &channels, &frequency, &output);
    // The header's rate is unsigned; one past the int range reads as negative.
    if (frames < 0 || !output || channels <= 0 || frequency <= 0) {
        // The decoder allocates its output with malloc, so it is freed here and after the copy;
        // free accepts null.
        std::free(output);
        return fail(error, "Ogg Vorbis stream does not decode");
    }
    Sound sound;
    sound.channels = channels;
    sound.frequency = frequency;
    // The decoder counts frames per channel, so 100 stereo frames make 200 samples.
    sound.samples.resize(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = output[i] / 32768.0f;
    std::free(output);
    return sound;
}

std::vector<uint8_t> Sound::encodeWav16() const {
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(frequency));
    u32(static_cast<uint32_t>(frequency * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    tag("data");
    u32(dataSize);
    for (float s : samples) {
        // Without the clamp, 1.5 would scale to 49151 and wrap to -16385 in 16 bits. Full scale is
        // 32767 both ways, so -1.0 is written as -32767.
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))));
    }
    return out;
}

}  // namespace engine
