// A 1280 x 720 MPEG-4 video of 96 pictures (a moving pattern, made here with
// libavcodec) decoded into RGBA two ways, side by side: the video player
// showing every picture in a texture (decoding and conversion on its
// decoder's thread, the copy into the texture on the frame), and a plain
// libavcodec decode-and-convert loop over the same file into one RGBA buffer.
// Beside them, the decoder alone and the plain loop on a thread of its own,
// which tell the pipeline's cost from what a fresh thread costs. Pictures per
// second are the items counter; the ratios are times per pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "RatioReporter.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "media/VideoDecoder.h"
#include "media/VideoPlayer.h"
#include "media/av/AvFree.h"
#include "media/build/VideoWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720, kFps = 24, kFrames = 96;

// Diagonal bands that move with the picture, and a square crossing it: detail
// the encoder has to spend bits on, unlike a solid colour.
void pattern(int index, std::span<uint8_t> rgb) {
    const int square = index * (kWidth - 160) / kFrames;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            const int band = (x + y + index * 8) & 255;
            const bool inSquare = x >= square && x < square + 160 && y >= 280 && y < 440;
            p[0] = inSquare ? 250 : static_cast<uint8_t>(band);
            p[1] = inSquare ? 250 : static_cast<uint8_t>(255 - band);
            p[2] = static_cast<uint8_t>(y * 255 / kHeight);
        }
    }
}

const fs::path& videoFile() {
    static const fs::path file = [] {
        const fs::path made =
            fs::temp_directory_path() /
            ("city-bench-video-" + std::to_string(std::random_device()()) + ".mkv");
        city::VideoWriter::Settings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.fps = kFps;
        settings.frames = kFrames;
        settings.gop = 12;
        settings.bitRate = 6'000'000;
        const std::string error =
            city::VideoWriter::write(made, settings, pattern, [](double) { return 0.0f; });
        if (!error.empty()) std::fprintf(stderr, "cannot write the video: %s\n", error.c_str());
        return made;
    }();
    return file;
}

// Opens, decodes and converts every picture into one RGBA buffer; the count.
int plainDecode(const std::string& path, std::vector<uint8_t>& rgba) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return 0;
    city::AvPtr<AVFormatContext> format(raw);
    avformat_find_stream_info(format.get(), nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return 0;
    city::AvPtr<AVCodecContext> context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), format->streams[index]->codecpar);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return 0;
    city::AvPtr<AVPacket> packet(av_packet_alloc());
    city::AvPtr<AVFrame> frame(av_frame_alloc());
    city::AvPtr<SwsContext> scale;
    int pictures = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
            const int w = frame->width, h = frame->height;
            scale.reset(sws_getCachedContext(
                scale.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            rgba.resize(static_cast<size_t>(w) * h * 4);
            uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {w * 4, 0, 0, 0};
            sws_scale(scale.get(), frame->data, frame->linesize, 0, h, planes, strides);
            av_frame_unref(frame.get());
            ++pictures;
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return pictures;
}

void BM_PlainDecodeAndConvert(benchmark::State& state) {
    const std::string path = videoFile().string();
    std::vector<uint8_t> rgba;
    int64_t pictures = 0;
    for (auto _ : state) {
        const int made = plainDecode(path, rgba);
        if (made != kFrames) state.SkipWithError("the plain loop did not decode every picture");
        pictures += made;
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_PlainDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same loop on a thread of its own, started for each pass as a decoder's
// is: what the thread alone costs.
void BM_PlainOnThread(benchmark::State& state) {
    const std::string path = videoFile().string();
    std::vector<uint8_t> rgba;
    int64_t pictures = 0;
    for (auto _ : state) {
        int made = 0;
        std::thread t([&] { made = plainDecode(path, rgba); });
        t.join();
        if (made != kFrames) state.SkipWithError("the plain loop did not decode every picture");
        pictures += made;
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_PlainOnThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder alone, its pictures taken as they come and given back: the
// thread and buffering without the player's frame.
void BM_DecoderThread(benchmark::State& state) {
    const std::string path = videoFile().string();
    int64_t pictures = 0;
    for (auto _ : state) {
        city::VideoDecoder decoder(path);
        int made = 0;
        for (;;) {
            decoder.waitForFrames(1);
            auto frame = decoder.pop();
            if (!frame) break;
            decoder.recycle(std::move(frame->rgba));
            ++made;
        }
        if (made != kFrames) state.SkipWithError("the decoder did not give every picture");
        pictures += made;
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_DecoderThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of half a picture's length (the file's times are rounded to the
// millisecond), each once the decoder has a picture ready: every picture is
// shown, none dropped.
void BM_VideoPlayerIntoTexture(benchmark::State& state) {
    const std::string path = videoFile().string();
    engine::Runtime runtime;
    int64_t pictures = 0;
    for (auto _ : state) {
        auto& object = engine::SceneObject::create("Video");
        auto& player = object.addComponent<city::VideoPlayer>();
        bool finished = false;
        player.endReached = [&finished] { finished = true; };
        player.load(path);
        while (!finished && player.decoder()) {
            player.decoder()->waitForFrames(1);
            runtime.step(0.5 / kFps);
        }
        if (player.shownFrames() != kFrames || player.droppedFrames() != 0)
            state.SkipWithError(("the player showed " + std::to_string(player.shownFrames()) +
                                 " and dropped " + std::to_string(player.droppedFrames()))
                                    .c_str());
        pictures += static_cast<int64_t>(player.shownFrames());
        engine::destroyNow(object);
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_VideoPlayerIntoTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    const auto wall = [](const char* run) { return Figure{run, Figure::Kind::RealTime}; };
    const int status = benchsupport::runWithRatios(
        argc, argv,
        // At least 0.9 of the plain loop's pictures per second: at most 1/0.9 of its time.
        {{"video player into a texture / plain decode-and-convert loop, time per pass",
          wall("BM_VideoPlayerIntoTexture/real_time"), wall("BM_PlainDecodeAndConvert/real_time"),
          1.0 / 0.9},
         {"decoder thread alone / plain loop on a thread", wall("BM_DecoderThread/real_time"),
          wall("BM_PlainOnThread/real_time")},
         {"plain loop on a thread / plain loop", wall("BM_PlainOnThread/real_time"),
          wall("BM_PlainDecodeAndConvert/real_time")}});
    std::error_code error;
    fs::remove(videoFile(), error);
    return status;
}
