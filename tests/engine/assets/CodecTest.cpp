#include "SourceTree.h"

#include "engine/assets/Image.h"
#include "engine/assets/Sound.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

using test::patternImage;

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {64, 17}}) {
        const Image original = patternImage(w, h, 40);
        const auto png = original.encodePng();
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
        const auto decoded = Image::decode(png);
        ASSERT_TRUE(decoded) << w << "x" << h;
        EXPECT_EQ(decoded->width, w);
        EXPECT_EQ(decoded->height, h);
        EXPECT_EQ(decoded->pixels, original.pixels) << w << "x" << h;
    }
}

TEST(ImageCodec, JpegDecodesToRgba) {
    Image flat;
    flat.width = 16;
    flat.height = 8;
    flat.pixels.resize(16 * 8 * 4);
    for (size_t i = 0; i < flat.pixels.size(); i += 4) {
        flat.pixels[i] = 200;
        flat.pixels[i + 1] = 100;
        flat.pixels[i + 2] = 50;
        flat.pixels[i + 3] = 255;
    }
    std::vector<uint8_t> jpeg;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 16, 8, 4, flat.pixels.data(), 95));
    const auto decoded = Image::decode(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->height, 8);
    ASSERT_EQ(decoded->pixels.size(), flat.pixels.size());
    for (size_t i = 0; i < flat.pixels.size(); ++i) {
        EXPECT_NEAR(decoded->pixels[i], flat.pixels[i], 6) << "byte " << i;
    }
}

TEST(ImageCodec, BadDataGivesNoneWithReason) {
    auto png = patternImage(8, 8).encodePng();
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {1, 2, 3, 4, 5, 6, 7, 8},
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 3),
        // A binary PGM that names no width: no picture, though the decoder would give one.
        {'P', '5', 'G', '\r', 0, 0, 0, 8, 0, 0x10, 0, 0x10, 8},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string error;
        EXPECT_FALSE(Image::decode(cases[i], &error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
}

// A chunk's length is read before its bytes: a tiny PNG with a chunk that
// claims 1.6 GB is refused before the decoder grows its buffer to that.
TEST(ImageCodec, AChunkClaimingMoreThanTheDataHoldsIsRefused) {
    auto png = patternImage(2, 2).encodePng();
    constexpr size_t kAfterHeader = 8 + 25;  // signature, then the IHDR chunk
    const uint8_t chunk[] = {0x61, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 1, 2, 3, 4};
    png.insert(png.begin() + kAfterHeader, std::begin(chunk), std::end(chunk));
    png.resize(kAfterHeader + sizeof chunk);
    std::string error;
    EXPECT_FALSE(Image::decode(png, &error));
    EXPECT_EQ(error, "a PNG chunk of 1627389952 bytes where 4 remain");
    EXPECT_TRUE(Image::decode(patternImage(2, 2).encodePng(), &error)) << error;
}

// A header is read before any pixel exists: a 1x1 PNG whose header claims
// 16384x16384 must not make the decoder reserve a gigabyte for it.
TEST(ImageCodec, AHeaderClaimingMoreThanTheDataHoldsIsRefused) {
    auto png = patternImage(1, 1).encodePng();
    constexpr size_t kIhdrData = 16;  // signature, chunk length and type
    for (size_t at : {kIhdrData, kIhdrData + 4}) {
        png[at] = 0;
        png[at + 1] = 0;
        png[at + 2] = 0x40;
        png[at + 3] = 0;
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    std::string error;
    EXPECT_FALSE(Image::decode(png, &error));
    EXPECT_EQ(error,
              "a picture of 16384x16384 cannot come from " + std::to_string(png.size()) + " bytes");
}

TEST(ImageCodec, EmptyImageEncodesToNothing) {
    Image broken;
    broken.width = 4;
    broken.height = 4;
    broken.pixels.resize(10);  // too short for 4x4
    EXPECT_TRUE(broken.encodePng().empty());
    EXPECT_TRUE(Image().encodePng().empty());
}

// A WAV file of the given layout holding `samples` raw little-endian bytes.
std::vector<uint8_t> wav(int tag, int channels, int rate, int bits, std::vector<uint8_t> data) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag4 = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    tag4("RIFF");
    u32(uint32_t(36 + data.size()));
    tag4("WAVE");
    tag4("fmt ");
    u32(16);
    u16(uint16_t(tag));
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * bits / 8));
    u16(uint16_t(channels * bits / 8));
    u16(uint16_t(bits));
    tag4("data");
    u32(uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> floatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST(SoundCodec, WavSampleFormatsDecodeToTheSameValues) {
    struct Case {
        const char* label;
        int tag;
        int bits;
        std::vector<uint8_t> data;  // two samples: half scale and minus full scale
    };
    const std::vector<Case> cases = {
        {"8-bit", 1, 8, {192, 0}},
        {"16-bit", 1, 16, {0x00, 0x40, 0x00, 0x80}},
        {"24-bit", 1, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}},
        {"32-bit", 1, 32, {0, 0, 0, 0x40, 0, 0, 0, 0x80}},
        {"float", 3, 32, floatBytes({0.5f, -1.0f})},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto sound = Sound::decode(wav(c.tag, 1, 22050, c.bits, c.data), &error);
        ASSERT_TRUE(sound) << c.label << ": " << error;
        EXPECT_EQ(sound->channels, 1) << c.label;
        EXPECT_EQ(sound->frequency, 22050) << c.label;
        ASSERT_EQ(sound->samples.size(), 2u) << c.label;
        EXPECT_NEAR(sound->samples[0], 0.5f, 1e-6) << c.label;
        EXPECT_NEAR(sound->samples[1], -1.0f, 1e-6) << c.label;
    }
}

TEST(SoundCodec, Wav16RoundTripKeepsLayout) {
    const auto bytes = test::toneWav(800, 11025);
    const auto sound = Sound::decode(bytes);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->frequency, 11025);
    EXPECT_EQ(sound->frames(), 800u);
    EXPECT_NEAR(sound->samples[3], -0.5f * std::sin(0.3f), 1e-4);
}

TEST(SoundCodec, BrokenWavGivesNone) {
    auto good = wav(1, 1, 8000, 16, {0, 0, 1, 0});
    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    auto badAlign = good;
    badAlign[32] = 3;  // block align no longer channels * bits / 8
    auto adpcm = wav(2, 1, 8000, 4, {0, 0});
    std::vector<uint8_t> noFormat = {'R', 'I', 'F', 'F', 12,  0,   0, 0, 'W', 'A',
                                     'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0,   0};
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"truncated", truncated},
        {"bad block align", badAlign},
        {"compressed", adpcm},
        {"data before format", noFormat},
        {"not audio", {'a', 'b', 'c', 'd'}},
    };
    for (const auto& [label, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(Sound::decode(bytes, &error)) << label;
        EXPECT_FALSE(error.empty()) << label;
    }
}

TEST(SoundCodec, OggVorbisDecodes) {
    const auto bytes = test::readBytes(test::oggFixture());
    ASSERT_FALSE(bytes.empty());
    const auto sound = Sound::decode(bytes);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->frequency, 8000);
    EXPECT_NEAR(static_cast<double>(sound->frames()) / sound->frequency, 0.5, 0.01);

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    std::string error;
    EXPECT_FALSE(Sound::decode(cut, &error));
    EXPECT_FALSE(error.empty());
}

// The decoder sizes its buffers from the header's counts (comments,
// codebook entries); a count the header cannot hold is refused before any of
// them is made. A rate that would read as negative is no sound either.
TEST(SoundCodec, OggHeadersClaimingMoreThanTheyHoldAreRefused) {
    const auto bytes = test::readBytes(test::oggFixture());
    const uint8_t comments[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto header =
        std::search(bytes.begin(), bytes.end(), std::begin(comments), std::end(comments));
    ASSERT_NE(header, bytes.end());
    const size_t vendorAt = size_t(header - bytes.begin()) + sizeof comments;
    const size_t vendorLength = bytes[vendorAt];  // the fixture's is under 256 bytes
    const uint8_t identification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const size_t rateAt = size_t(std::search(bytes.begin(), bytes.end(), std::begin(identification),
                                             std::end(identification)) -
                                 bytes.begin()) +
                          sizeof identification + 5;  // after the version and channel count
    const uint8_t setup[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    // The first codebook follows the codebook count: its sync, dimensions, then entries.
    const size_t entriesAt =
        size_t(std::search(bytes.begin(), bytes.end(), std::begin(setup), std::end(setup)) -
               bytes.begin()) +
        sizeof setup + 1 + 3 + 2;
    // The decoder reads the header pages in order, whatever stream they name.
    const size_t secondSerialAt = 27 + 1 + 30 + 14;  // the first page holds one 30-byte packet
    const size_t countAt = vendorAt + 4 + vendorLength;
    const char* const kHeaders = "Ogg Vorbis headers are cut short or claim more than they hold";
    const struct {
        const char* label;
        std::vector<std::pair<size_t, uint32_t>> changes;  // a 32-bit value at an offset
        const char* message;
    } cases[] = {
        {"vendor length", {{vendorAt, 0x01000000}}, kHeaders},
        {"comment count", {{countAt, 0x01000000}}, kHeaders},
        {"comment count on a page of another stream",
         {{countAt, 0x01000000}, {secondSerialAt, 0x01020304}},
         kHeaders},
        {"sample rate past the int range",
         {{rateAt, 0xFFFFFFFF}},
         "Ogg Vorbis stream does not decode"},
        // 16 million codeword lengths of five bits each from a few hundred bytes.
        {"codebook entries", {{entriesAt, 0x00FFFFFF}}, kHeaders},
    };
    ASSERT_EQ(std::memcmp(bytes.data() + secondSerialAt - 14, "OggS", 4), 0);
    for (const auto& c : cases) {
        auto damaged = bytes;
        for (const auto& [at, value] : c.changes)
            for (int i = 0; i < 4; ++i)
                damaged[at + i] = uint8_t(value >> (8 * i));
        std::string error;
        EXPECT_FALSE(Sound::decode(damaged, &error)) << c.label;
        EXPECT_EQ(error, c.message) << c.label;
    }
}

}  // namespace
}  // namespace engine
