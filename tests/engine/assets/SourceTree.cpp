/*
 * Gives the asset tests their input: temporary directories, patterned images, tones and whole-file
 * reads and writes. A SourceTree owns a TempDir and writes below it through the free helpers,
 * taking paths relative to that directory. writeSampleContent fills such a tree with source files
 * and the bundles.json that names them. The directory goes away with its owner, so paths taken
 * from a tree are good only while the tree lives.
 */
#include "SourceTree.h"

#include "engine/assets/Sound.h"

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <fstream>

namespace engine::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, the counter keeps objects
    // within one process apart.
    path_ = fs::temp_directory_path() /
            ("cityclient-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a run that was killed may have left a directory of this name with
    // old files in it.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of a destructor, which would
// end the program. The forked child in CacheFaultTest leaves through _exit, so it does not run
// this on its parent's directory.
TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Red follows the column and green the row, both modulo 256; alpha stays within 224 to 255. With
// blue 0, the pixel at x 2, y 1 is 14, 13, 0, 252.
Image patternImage(int width, int height, uint8_t blue) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 13);
            p[2] = blue;
            p[3] = static_cast<uint8_t>(255 - (x + y) % 32);
        }
    }
    return image;
}

// A file that cannot be opened gives an empty vector, not an error, so callers must check for that
// themselves.
std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& file, const std::string& text) {
    writeBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> toneWav(int frames, int frequency) {
    Sound sound;
    sound.channels = 2;
    sound.frequency = frequency;
    for (int i = 0; i < frames; ++i) {
        const float s = 0.5f * std::sin(static_cast<float>(i) * 0.3f);
        // Samples are interleaved and the second channel is the first negated, so swapped channels
        // show: samples[3] is frame 1 on the second channel, -0.5 * sin(0.3).
        sound.samples.push_back(s);
        sound.samples.push_back(-s);
    }
    return sound.encodeWav16();
}

fs::path oggFixture() {
    return fs::path(CITY_FIXTURES) / "fixtures" / "tone.ogg";
}

SourceTree::SourceTree() {
    fs::create_directories(dir_ / "src");
}

void SourceTree::png(const std::string& file, int width, int height, uint8_t blue) {
    writeBytes(dir_.path() / file, patternImage(width, height, blue).encodePng());
}

void SourceTree::file(const std::string& file, const std::vector<uint8_t>& bytes) {
    writeBytes(dir_.path() / file, bytes);
}

void SourceTree::text(const std::string& file, const std::string& content) {
    writeText(dir_.path() / file, content);
}

// The text is spliced in without parsing, so it must be a complete JSON value; a second call
// replaces the earlier plan.
void SourceTree::plan(const std::string& bundles) {
    writeText(dir_.path() / "bundles.json", "{\"bundles\": " + bundles + "}");
}

// Three bundles: base holds a texture, ui/common a material on it (found
// dependency), ui/main a template referring to ui/common (found) and a
// declared dependency on fx.
void writeSampleContent(SourceTree& tree) {
    // 32 by 16 holds the two 16 by 16 sprite rects of the plan side by side.
    tree.png("src/atlas.png", 32, 16);
    tree.png("src/logo.png", 8, 8, 200);
    tree.file("src/click.wav", toneWav());
    tree.file("src/theme.ogg", readBytes(oggFixture()));
    tree.text("src/lang.txt", "hello, world");
    // Base@Atlas here and "atlas" in the sprites both mean the plan's "Atlas" in "base", so the
    // sample relies on names matching without regard to case.
    tree.text("src/button.mat.json",
              R"({"shader": "UI/Default", "drawOrder": 3000, "color": [1, 0.5, 0.25, 1],
                  "floats": {"_Glow": 2}, "textures": {"_MainTex": "Base@Atlas"}})");
    tree.text("src/panel.json",
              R"({"objects": [{"name": "Panel", "components": [{"type": "Holder",
                  "fields": {"skin": {"asset": "ui/common@button", "type": "Material"}}}]}]})");
    tree.plan(R"({
        "base": [{"file": "src/atlas.png", "name": "Atlas", "type": "texture"},
                 {"name": "icon_a", "type": "sprite", "texture": "atlas", "rect": [0, 0, 16, 16],
                  "pivot": [0.5, 0]},
                 {"name": "icon_b", "type": "sprite", "texture": "atlas", "rect": [16, 0, 16, 16]},
                 {"file": "src/logo.png", "type": "texture"}],
        "fx": [{"file": "src/click.wav", "name": "click", "type": "audio"},
               {"file": "src/theme.ogg", "name": "theme", "type": "audio"}],
        "ui/common": [{"file": "src/button.mat.json", "name": "button", "type": "material"},
                      {"file": "src/lang.txt", "name": "lang", "type": "text"}],
        "UI/Main": {"files": [{"file": "src/panel.json", "name": "Panel", "type": "template"}],
                    "dependencies": ["fx"]}})");
}

}  // namespace engine::test
