#pragma once

#include "engine/assets/Image.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace engine::test {

// A throw-away directory for bundle sources and build output, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// Pixels whose colour tells where they are, so a wrong rect or row order shows.
Image patternImage(int width, int height, uint8_t blue = 0);
std::vector<uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& file, const std::string& text);
// A short two-channel tone as 16-bit WAV.
std::vector<uint8_t> toneWav(int frames = 800, int frequency = 8000);
// The Ogg Vorbis fixture: 0.5 s, 2 channels, 8000 Hz.
std::filesystem::path oggFixture();

// Source files plus bundles.json, written under a temp dir.
class SourceTree {
public:
    SourceTree();
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path out() const { return dir_ / "out"; }

    void png(const std::string& file, int width, int height, uint8_t blue = 0);
    void file(const std::string& file, const std::vector<uint8_t>& bytes);
    void text(const std::string& file, const std::string& text);
    // Writes bundles.json with `bundles` (JSON text) as its "bundles" object.
    void plan(const std::string& bundles);

private:
    TempDir dir_;
};

// The shared sample: "base" (texture atlas with sprites icon_a and icon_b,
// texture logo), "fx" (audio click.wav 800 frames and theme.ogg), "ui/common"
// (material button on base@atlas, text lang), "ui/main" (template panel
// referring to ui/common@button, declared dependency on fx).
void writeSampleContent(SourceTree& tree);

}  // namespace engine::test
