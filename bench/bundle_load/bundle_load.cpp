// Opening a bundle that holds one 2048x2048 PNG texture and loading the
// texture, beside reading and decoding the same PNG file directly with stb.
// The bundle path should cost at most 1.2x the direct one.
#include "RatioReporter.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/Image.h"
#include "engine/assets/build/BundleBuilder.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
// Both sides of the texture, which makes 2048 * 2048 * 4 = 16,777,216 bytes of RGBA pixels.
constexpr int kSize = 2048;

// Smooth colour ramps with a little noise: compresses like a real atlas does.
engine::Image makePicture() {
    engine::Image image;
    image.width = kSize;
    image.height = kSize;
    image.pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
    // A fixed seed gives the same picture in every run, so timings stay comparable.
    uint32_t seed = 12345;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The unsigned product wraps modulo 2^32, which is well defined and part of the
            // generator.
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            // Keeps the top three bits, so the noise runs from 0 to 7.
            const uint8_t noise = static_cast<uint8_t>(seed >> 29);
            p[0] = static_cast<uint8_t>(x / 8 + noise);
            p[1] = static_cast<uint8_t>(y / 8 + noise);
            // Gets no noise and stays in range: the largest sum is 4094, and 4094 / 16 is 255.
            p[2] = static_cast<uint8_t>((x + y) / 16);
            p[3] = 255;
        }
    }
    return image;
}

// Owns a temporary folder with the PNG and the bundle built from it, so both paths start from the
// same picture. The destructor deletes the folder.
struct Content {
    fs::path dir;
    fs::path png;
    fs::path bundle;

    Content() {
        // The process id keeps benchmarks running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("cityclient-bench-bundle-" + std::to_string(::getpid()));
        fs::create_directories(dir / "src");
        png = dir / "src" / "big.png";
        const auto bytes = makePicture().encodePng();
        // The stream is a temporary that closes at the end of the statement, so the PNG is fully
        // written before the builder reads it. The same holds for bundles.json.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::ofstream(dir / "bundles.json")
            << R"({"bundles": {"big": [{"file": "src/big.png", "name": "big", "type": "texture"}]}})";
        const auto result = engine::BundleBuilder::build(dir, dir / "out");
        if (!result.ok) std::fprintf(stderr, "bundle build failed: %s\n", result.error.c_str());
        // The file is named after the bundle key in bundles.json; the asset inside is also called
        // "big", the name the loading benchmarks ask for.
        bundle = dir / "out" / "big";
    }
    ~Content() { fs::remove_all(dir); }
};

// Built on the first call and destroyed at normal program exit, which is when the folder goes.
Content& content() {
    static Content instance;
    return instance;
}

void BM_DirectPngReadAndDecode(benchmark::State& state) {
    const std::string path = content().png.string();
    for (auto _ : state) {
        auto bytes = engine::readFileBytes(path, nullptr);
        int w = 0, h = 0, n = 0;
        // The final 4 asks stb for four channels whatever the file holds.
        stbi_uc* pixels =
            stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
// UseRealTime adds "/real_time" to the reported name, and main looks the figure up under that full
// name.
BENCHMARK(BM_DirectPngReadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BundleOpenAndLoadSync(benchmark::State& state) {
    engine::Runtime runtime;
    engine::AssetSystem assets(runtime);
    const std::string path = content().bundle.string();
    for (auto _ : state) {
        auto bundle = engine::AssetBundle::loadFromFile(path);
        auto texture = bundle->loadAsset("big", engine::AssetType::Texture);
        benchmark::DoNotOptimize(texture.get());
        // Unloading is part of the timed work and lets the next iteration open the file afresh.
        bundle->unload(true);
    }
}
BENCHMARK(BM_BundleOpenAndLoadSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The path the game takes: open and load on the loading thread, each seen
// on the main thread at the next frame.
void BM_BundleOpenAndLoadAsync(benchmark::State& state) {
    engine::Runtime runtime;
    engine::AssetSystem assets(runtime);
    const std::string path = content().bundle.string();
    for (auto _ : state) {
        auto open = engine::AssetBundle::loadFromFileAsync(path);
        // The order matters: wait for the loading thread, then step one frame so the main thread
        // sees the result, and only then use assetBundle(). The asset load below repeats it, so
        // two frames are timed per iteration.
        assets.waitForLoads();
        runtime.step();
        auto load = open->assetBundle()->loadAssetAsync("big", engine::AssetType::Texture);
        assets.waitForLoads();
        runtime.step();
        benchmark::DoNotOptimize(load->asset().get());
        open->assetBundle()->unload(true);
    }
}
BENCHMARK(BM_BundleOpenAndLoadAsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    engine::log::setConsole(false);
    // Creates the picture and the bundle up front, so this work does not fall into the first
    // benchmark's time.
    content();
    using benchsupport::Figure;
    const Figure direct{"BM_DirectPngReadAndDecode/real_time", Figure::Kind::RealTime};
    // Each row divides a bundle figure by the direct one and gives 1.2 as its limit: if the direct
    // path takes 50 ms, the bundle path may take 60 ms.
    return benchsupport::runWithRatios(
        argc, argv,
        {{"bundle sync / direct",
          {"BM_BundleOpenAndLoadSync/real_time", Figure::Kind::RealTime},
          direct,
          1.2},
         {"bundle async / direct",
          {"BM_BundleOpenAndLoadAsync/real_time", Figure::Kind::RealTime},
          direct,
          1.2}});
}
