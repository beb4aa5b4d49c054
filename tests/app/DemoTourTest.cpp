// The demo's scripted tour played by the built program against a demo server
// and its translation route: one picture per stop showing what the stop is
// about, the script events in the order the tour meets them, the same
// pictures on every run, and the same tour through a real window under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "MediaRoutes.h"
#include "TranslateRoute.h"
#include "engine/assets/Image.h"
#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct TourRun {
    int status = -1;
    std::string output;
    std::map<std::string, Bytes> pictures;  // file name -> PNG
};

Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool haveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// Plays the tour at 960 x 540, headless or in a window on a fresh Xvfb display
// (which draws as fast as it can: no wait for a vertical blank).
TourRun playTour(bool window) {
    city::demo::DemoServer server(city::demo::DemoServer::Options{});
    server.start();
    std::shared_ptr<city::demo::MediaRoutes> media;
    city::demo::TranslateRoute route("127.0.0.1", 0, [&media](httplib::Server& http) {
        media = city::demo::MediaRoutes::add(http);
    });
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-tour-" + std::to_string(std::random_device()()));
    const std::string command =
        "CITY_GAME_SERVER=127.0.0.1:" + std::to_string(server.port()) +
        " CITY_ACCOUNT_SERVER=http://127.0.0.1:" + std::to_string(route.port()) + " " +
        // The X server's client libraries and display driver keep allocations
        // for the life of the process (some from a module unloaded by exit),
        // so the window run is not leak-checked; the headless run checks ours.
        (window ? "SDL_RENDER_VSYNC=0 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
                  "xvfb-run -a -s '-screen 0 1024x768x24' "
                : "") +
        "'" + CITYCLIENT_BINARY + "' run --package '" + CITY_BUILD_DIR + "/content/demo' --data '" +
        (dir / "data").string() + "' --screen 960x540 --tour '" + (dir / "tour").string() + "'" +
        (window ? " --window" : "");
    const auto [status, output] = test::runBinary(command);
    TourRun run{status, output, {}};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir / "tour", error))
        run.pictures[entry.path().filename().string()] = readFile(entry.path());
    fs::remove_all(dir);
    return run;
}

const TourRun& headlessTour() {
    static const TourRun run = playTour(false);
    return run;
}

struct Region {
    double left, top, right, bottom;  // fractions of the picture
};

const Region kWhole{0, 0, 1, 1};
// The scratch card on the street's extensions panel.
const Region kScratchCard{0.035, 0.66, 0.16, 0.77};

// How many pixels of exactly this colour lie in the region.
int countColour(const engine::Image& image, Region region, uint32_t rgb) {
    int count = 0;
    const int x0 = int(region.left * image.width), x1 = int(region.right * image.width);
    const int y0 = int(region.top * image.height), y1 = int(region.bottom * image.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
            count += ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) == rgb;
        }
    return count;
}

struct Expected {
    const char* picture;
    const char* what;
    Region region;
    uint32_t rgb;
    int atLeast;
    int atMost;
};

constexpr int kAny = 1 << 30;

// Each stop's own colours where they belong (pictures at 960 x 540).
const Expected kExpected[] = {
    {"01-street.png", "sky above the street", {0.3, 0.1, 1, 0.4}, 0x9FD3F2, 20000, kAny},
    {"01-street.png", "the road", {0, 0.8, 1, 0.95}, 0x46484E, 5000, kAny},
    {"01-street.png", "the street's red car", {0, 0.8, 1, 0.95}, 0xDC3232, 100, kAny},
    {"01-street.png", "the scratch card still covered", kScratchCard, 0xD6AA3C, 4000, kAny},
    {"01-street.png", "no prize before the scratching", kScratchCard, 0x3CAA5A, 0, 0},
    {"02-scratch-card.png", "the prize where the finger wiped", kScratchCard, 0x3CAA5A, 400, kAny},
    {"02-scratch-card.png", "the card's lower edge still covered", kScratchCard, 0xD6AA3C, 300,
     2500},
    {"03-map-day.png", "ground by day", kWhole, 0x60A850, 50000, kAny},
    {"03-map-day.png", "shop facade by day", {0.4, 0.55, 0.8, 0.8}, 0xEBBE78, 1000, kAny},
    {"03-map-day.png", "no sky: the map covers the view", kWhole, 0x9FD3F2, 0, 0},
    {"04-traffic.png", "ground at night", kWhole, 0x3C674B, 50000, kAny},
    {"04-traffic.png", "no daylight ground left", kWhole, 0x60A850, 0, 0},
    {"04-traffic.png", "the cars on the map", {0, 0.85, 1, 1}, 0xF2CC38, 100, kAny},
    {"05-map-night-tap.png", "shop facade at night", {0.4, 0.55, 0.8, 0.8}, 0x171F41, 5000, kAny},
    {"05-map-night-tap.png", "lit windows", {0.4, 0.55, 0.8, 0.8}, 0x8C8156, 1000, kAny},
    {"06-ui-panel.png", "the panel's frame", {0, 0, 0.3, 0.35}, 0xC8DCFF, 500, kAny},
    {"07-chat.png", "the chat line's text", {0, 0.93, 0.3, 0.99}, 0xFFE04D, 300, kAny},
    {"07-chat.png", "the panel still up", {0, 0, 0.3, 0.35}, 0xC8DCFF, 500, kAny},
    {"07-chat.png", "no web picture before its stop", {0.9, 0.03, 0.99, 0.18}, 0xE88458, 0, 0},
    {"08-media.png",
     "the web picture in its loader",
     {0.9, 0.03, 0.99, 0.18},
     0xE88458,
     3000,
     kAny},
    {"08-media.png",
     "the line read from the unpacked archive",
     {0.35, 0.16, 0.9, 0.24},
     0x8CFF8C,
     200,
     kAny},
    {"09-sea-voyage.png", "open sea round the ship", {0.4, 0.3, 0.7, 0.7}, 0x2E6FA8, 20000, kAny},
    {"09-sea-voyage.png", "fog over the far sea", kWhole, 0x12223C, 20000, kAny},
    {"09-sea-voyage.png", "no city ground left", kWhole, 0x3C674B, 0, 0},
    {"10-race.png", "the race's road", kWhole, 0x4A4A52, 100000, kAny},
    {"10-race.png", "the player's blue car", {0.35, 0.45, 0.5, 0.85}, 0x2F6FD8, 3000, kAny},
    {"10-race.png", "the red kerb", {0, 0, 0.03, 1}, 0xD8342C, 3000, kAny},
    {"11-race-finish.png", "the road at the finish", kWhole, 0x4A4A52, 100000, kAny},
    {"11-race-finish.png", "the player's blue car", kWhole, 0x2F6FD8, 3000, kAny},
    {"11-race-finish.png", "the rival's green car", kWhole, 0x3FA04A, 3000, kAny},
    {"11-race-finish.png", "the result line", {0.3, 0.38, 0.7, 0.5}, 0xFFD11F, 500, kAny},
    {"11-race-finish.png", "no overlay before its key", {0, 0, 0.21, 0.26}, 0xFF8000, 0, 0},
    {"12-overlay.png", "the overlay's text after F1", {0, 0, 0.21, 0.26}, 0xFF8000, 300, kAny},
    {"12-overlay.png", "the overlay's memory lines", {0, 0.26, 0.3, 0.55}, 0xFF8000, 300, kAny},
    {"12-overlay.png", "no panel after Back", {0, 0, 0.4, 0.45}, 0xC8DCFF, 0, 0},
};

void expectPicturesShowTheirStops(const TourRun& run) {
    std::map<std::string, engine::Image> images;
    for (const auto& [name, bytes] : run.pictures) {
        auto image = engine::Image::decode(bytes);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, 960) << name;
        EXPECT_EQ(image->height, 540) << name;
        // Not blank, not black: a drawn scene has many colours.
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < image->pixels.size() && colours.size() < 50; i += 4 * 97)
            colours.insert((uint32_t(image->pixels[i]) << 16) | (image->pixels[i + 1] << 8) |
                           image->pixels[i + 2]);
        EXPECT_GE(colours.size(), 20u) << name;
        EXPECT_LT(countColour(*image, kWhole, 0x000000), 960 * 540 / 10) << name;
        images.emplace(name, std::move(*image));
    }
    for (const Expected& e : kExpected) {
        auto it = images.find(e.picture);
        if (it == images.end()) {
            ADD_FAILURE() << e.picture << " is missing";
            continue;
        }
        const int count = countColour(it->second, e.region, e.rgb);
        EXPECT_GE(count, e.atLeast) << e.picture << ": " << e.what;
        EXPECT_LE(count, e.atMost) << e.picture << ": " << e.what;
    }
    // The tap on OK is counted in the panel's title, which gets longer.
    const Region title{0.02, 0.05, 0.2, 0.1};
    if (images.count("05-map-night-tap.png") && images.count("06-ui-panel.png")) {
        EXPECT_GT(countColour(images.at("06-ui-panel.png"), title, 0xE8F0FF),
                  countColour(images.at("05-map-night-tap.png"), title, 0xE8F0FF));
    }
}

const std::vector<std::string> kPictures = {
    "01-street.png",        "02-scratch-card.png", "03-map-day.png",     "04-traffic.png",
    "05-map-night-tap.png", "06-ui-panel.png",     "07-chat.png",        "08-media.png",
    "09-sea-voyage.png",    "10-race.png",         "11-race-finish.png", "12-overlay.png"};

std::vector<std::string> names(const TourRun& run) {
    std::vector<std::string> out;
    for (const auto& entry : run.pictures)
        out.push_back(entry.first);
    return out;
}

// Each text after the one before it in the log; the index of the first missing one.
size_t firstOutOfOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        at = log.find(texts[i], at);
        if (at == std::string::npos) return i;
        at += texts[i].size();
    }
    return texts.size();
}

// The overlay's memory lines in its picture: they show the process's own
// heap, which no stepped clock makes the same from run to run.
const Region kOverlayMemory{0, 0.35, 0.35, 0.53};

// The same PNG, or for the overlay the same pixels outside its memory lines.
bool samePicture(const std::string& name, const Bytes& a, const Bytes& b) {
    if (a == b) return true;
    if (name != "12-overlay.png") return false;
    const auto first = engine::Image::decode(a), second = engine::Image::decode(b);
    if (!first || !second || first->width != second->width || first->height != second->height)
        return false;
    const int w = first->width, h = first->height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool memory = x >= kOverlayMemory.left * w && x < kOverlayMemory.right * w &&
                                y >= kOverlayMemory.top * h && y < kOverlayMemory.bottom * h;
            const size_t at = (size_t(y) * w + x) * 4;
            if (!memory && !std::equal(first->pixels.begin() + at, first->pixels.begin() + at + 4,
                                       second->pixels.begin() + at))
                return false;
        }
    return true;
}

TEST(DemoTour, WritesOnePictureAStopShowingWhatTheStopIsAbout) {
    const TourRun& run = headlessTour();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(names(run), kPictures) << run.output;
    expectPicturesShowTheirStops(run);
}

TEST(DemoTour, LogHoldsTheScriptEventsInTheOrderTheTourMeetsThem) {
    const TourRun& run = headlessTour();
    ASSERT_EQ(run.status, 0) << run.output;
    // A field's stop joins this list where its time falls.
    const std::vector<std::string> stops = {
        "Tour: 12 stops into",
        "Tour: stop street",
        "Extras: scratched",  // the card reports its share when the finger lifts
        "Tour: stop scratch-card",
        "Map event OnSetMapFinished 0 0",  // the map of type 0 is on show
        "Tour: stop map-day",
        "City map: night",
        "Tour: stop traffic",
        "Tapped building Shop",
        "Tour: stop map-night-tap",
        "Hud: OK clicked",
        "Tour: stop ui-panel",
        "Tour: stop chat",
        "Tour: stop media",
        "Map event OnSetMapFinished -1 1",  // the sea map
        "Map event StopNpc harbour",        // the voyage's stop
        "Tour: stop sea-voyage",
        "Map event OnSetMapFinished -1 2",  // the race's road
        "Tour: stop race",
        "race over:",
        "Tour: stop race-finish",
        "Keys: Back pressed, panel hidden",
        "Keys: overlay shown",
        "Tour: stop overlay",
        "Tour: done",
        "Tour: 12 pictures in",
    };
    const size_t stopAt = firstOutOfOrder(run.output, stops);
    EXPECT_EQ(stopAt, stops.size())
        << "missing or out of order: " << (stopAt < stops.size() ? stops[stopAt] : "") << "\n"
        << run.output;
    // The chat line comes back from the servers whenever they answer, but
    // before its stop: the tour waits for it.
    const std::vector<std::string> chat = {"Session: chat line in ", "Hud: chat line shown",
                                           "Tour: stop chat"};
    EXPECT_EQ(firstOutOfOrder(run.output, chat), chat.size()) << run.output;
    // So do the web picture and the archive, before the media stop.
    const std::vector<std::string> picture = {"Media: picture shown from ", "Tour: stop media"};
    EXPECT_EQ(firstOutOfOrder(run.output, picture), picture.size()) << run.output;
    const std::vector<std::string> archive = {"Media: archive unpacked into ",
                                              "Media: Unpacked: Demo resources unpacked by Zipper.",
                                              "Tour: stop media"};
    EXPECT_EQ(firstOutOfOrder(run.output, archive), archive.size()) << run.output;
    EXPECT_EQ(run.output.find("[warning] Tour"), std::string::npos) << run.output;
    // The drag wipes past the card's threshold: it counts as finished.
    const size_t scratched = run.output.find("Extras: scratched");
    ASSERT_NE(scratched, std::string::npos) << run.output;
    const std::string line =
        run.output.substr(scratched, run.output.find('\n', scratched) - scratched);
    EXPECT_TRUE(line.ends_with("true")) << line;
}

TEST(DemoTour, TwoRunsOnTheSteppedClockGiveTheSamePictures) {
    const TourRun& first = headlessTour();
    const TourRun second = playTour(false);
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_EQ(names(second), names(first));
    for (const auto& [name, bytes] : first.pictures)
        EXPECT_TRUE(samePicture(name, second.pictures.at(name), bytes))
            << name << " differs between runs";
}

TEST(DemoTour, PlaysThroughARealWindowUnderXvfb) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
    const TourRun run = playTour(true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(names(run), kPictures) << run.output;
    expectPicturesShowTheirStops(run);
    // The window shows the frames the headless run draws, and changes none.
    const TourRun& headless = headlessTour();
    ASSERT_EQ(headless.status, 0) << headless.output;
    for (const auto& [name, bytes] : headless.pictures)
        EXPECT_TRUE(run.pictures.count(name) && samePicture(name, run.pictures.at(name), bytes))
            << name << " differs from the headless run's";
}

}  // namespace
