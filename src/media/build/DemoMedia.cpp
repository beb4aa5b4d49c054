/*
 * Synthesises a small set of sounds and a two-second video and enters the sounds in a folder's
 * bundle list. DemoMedia::write runs the steps in order: make the media folder, write the WAV
 * clips, encode the video from the picture and sound callbacks, then edit bundles.json. The first
 * failure ends the run with its text. Because the list is edited last, it gains the bundle only
 * after the clips and the video have been written.
 */
#include "media/build/DemoMedia.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Sound.h"
#include "media/build/VideoWriter.h"

namespace city {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr int kRate = 48000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A plucked note: a sine and its octave, a short attack and an exponential fade.
float note(double hz, double t, double decay) {
    // Ramps from 0 to 1 over the first 10 ms, so a note starts from silence: at t = 0.005 the
    // factor is 0.5.
    const double attack = std::min(1.0, t / 0.01);
    const double tone = std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t);
    // The two sines can add up to at most 1 + 0.3, so dividing by 1.3 keeps the note within [-1,
    // 1] before the level is applied.
    return static_cast<float>(attack * std::exp(-t * decay) * tone / 1.3);
}

// One note after another, each `length` seconds, at `level`.
engine::Sound melody(const std::vector<double>& notes, double length, double decay, float level) {
    engine::Sound sound;
    sound.channels = 1;
    sound.frequency = kRate;
    // At 0.5 s this is 24000 samples, so the eight notes of the tune make 192000 samples, or four
    // seconds.
    const auto perNote = static_cast<size_t>(length * kRate);
    sound.samples.reserve(perNote * notes.size());
    for (double hz : notes) {
        for (size_t i = 0; i < perNote; ++i) {
            // Time starts again at 0 for each note, and with it the attack and the fade.
            const double t = static_cast<double>(i) / kRate;
            // The last 5 ms fade out, so a loop or the next note starts without a click.
            const double tail = std::min(1.0, (length - t) / 0.005);
            sound.samples.push_back(level * static_cast<float>(tail) * note(hz, t, decay));
        }
    }
    return sound;
}

bool writeWav(const fs::path& file, const engine::Sound& sound) {
    const std::vector<uint8_t> bytes = sound.encodeWav16();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Also false when the file could not be opened, so the open needs no check of its own.
    return static_cast<bool>(out);
}

// The name serves twice, as the WAV file's stem and as the entry's name in the bundle, so it must
// be unique among the clips.
struct Clip {
    const char* name;
    engine::Sound sound;
};

std::vector<Clip> clips() {
    // C major and A minor arpeggios: four seconds that loop.
    const std::vector<double> tune = {261.63, 329.63, 392.00, 329.63,
                                      220.00, 261.63, 329.63, 261.63};
    return {
        {"music", melody(tune, 0.5, 3.0, 0.3f)},
        {"click", melody({1800.0}, 0.04, 80.0, 0.4f)},
        {"coin", melody({987.77, 1318.51}, 0.12, 12.0, 0.35f)},
        {"chime", melody({880.0}, 0.8, 4.0, 0.35f)},
    };
}

// A hue that turns with the frame and a light bar that crosses the picture.
void introPicture(int index, std::span<uint8_t> rgb) {
    constexpr int w = DemoMedia::kVideoWidth, h = DemoMedia::kVideoHeight;
    // Goes from the left edge almost to the right: frame 0 gives 0, frame 24 gives 160 and frame
    // 47 gives 313.
    const int bar = index * w / DemoMedia::kVideoFrames;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const bool lit = std::abs(x - bar) < 8;
            p[0] = lit ? 240 : static_cast<uint8_t>(40 + 150 * x / w);
            // Reaches 40 + 4 * 47 = 228 in the last frame; many more frames would run past 255 and
            // wrap.
            p[1] = lit ? 240 : static_cast<uint8_t>(40 + 4 * index);
            p[2] = lit ? 240 : static_cast<uint8_t>(40 + 150 * y / h);
        }
    }
}

// A tone that rises an octave over the video.
float introSound(double t) {
    // 48 / 24 = 2 seconds. The 24 must match settings.fps in write, or the octave would not end
    // with the video.
    constexpr double seconds = DemoMedia::kVideoFrames / 24.0;
    // The integral of 330 Hz * 2^(t / seconds): the phase of the rising tone.
    const double phase = 330.0 * seconds / std::numbers::ln2 * (std::pow(2.0, t / seconds) - 1.0);
    return 0.2f * static_cast<float>(std::sin(kTwoPi * phase));
}

std::string addSoundBundle(const fs::path& folder, const std::vector<Clip>& made) {
    const fs::path file = folder / "bundles.json";
    std::ifstream in(file);
    if (!in) return "cannot read " + file.string();
    ordered_json plan = ordered_json::parse(in, nullptr, false);
    // A parse error gives a discarded value here instead of an exception. Indexing a missing
    // "bundles" adds a null in memory, which then fails the object test.
    if (plan.is_discarded() || !plan.is_object() || !plan["bundles"].is_object())
        return file.string() + " has no bundles object";
    if (plan["bundles"].contains(DemoMedia::kSoundBundle))
        return file.string() + " already has the bundle " + DemoMedia::kSoundBundle;
    ordered_json list = ordered_json::array();
    for (const Clip& clip : made)
        list.push_back({{"file", std::string("media/") + clip.name + ".wav"},
                        {"name", clip.name},
                        {"type", "audio"}});
    plan["bundles"][DemoMedia::kSoundBundle] = std::move(list);
    const fs::path partial = file.string() + ".partial";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(partial);
        out << plan.dump(2) << "\n";
        if (!out) return "cannot write " + partial.string();
    }
    std::error_code error;
    fs::rename(partial, file, error);
    return error ? "cannot replace " + file.string() + ": " + error.message() : "";
}

}  // namespace

std::string DemoMedia::write(const fs::path& sourceFolder) {
    const fs::path media = sourceFolder / "media";
    std::error_code error;
    fs::create_directories(media, error);
    if (error) return "cannot make " + media.string() + ": " + error.message();
    const std::vector<Clip> made = clips();
    for (const Clip& clip : made) {
        const fs::path file = media / (std::string(clip.name) + ".wav");
        if (!writeWav(file, clip.sound)) return "cannot write " + file.string();
    }
    VideoWriter::Settings settings;
    settings.width = kVideoWidth;
    settings.height = kVideoHeight;
    settings.fps = 24;
    settings.frames = kVideoFrames;
    settings.gop = 12;
    settings.bitRate = 800'000;
    const std::string video =
        VideoWriter::write(sourceFolder / kVideo, settings, introPicture, introSound);
    if (!video.empty()) return (sourceFolder / kVideo).string() + ": " + video;
    return addSoundBundle(sourceFolder, made);
}

}  // namespace city
