/*
 * Builds videos at and just past the decoder's limits and checks which play, which are refused and
 * which play without sound. Files are written as ordinary test videos, and remux() then copies
 * some of them with more sound tracks or a false sample rate, which the writer itself is not asked
 * for. playThrough() runs a decoder to its end or failure, emptying pictures and sound side by
 * side, and reports the error and whether there was sound. The files live in a directory made for
 * each test and removed after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestVideo.h"
#include "media/VideoDecoder.h"
#include "media/av/AvFree.h"
#include "media/build/VideoWriter.h"
#include "support/Files.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace city {
namespace {

namespace fs = std::filesystem;

// Copies `from` into a Matroska file with its sound track `copies` times
// over, each claiming `soundRate` Hz (0 keeps the rate); the error text when
// it cannot.
std::string remux(const fs::path& from, const fs::path& to, int copies, int soundRate) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, from.c_str(), nullptr, nullptr) < 0) return "cannot open";
    // The input is owned from here on, so the early returns below close it.
    AvPtr<AVFormatContext> in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return "no stream information";
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", to.c_str()) < 0)
        return "cannot make the output";
    // Freeing the context does not close the output file, so the deleter closes it first. `pb` is
    // null when a step before avio_open fails.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(out, [](AVFormatContext* f) {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    });
    // For each input stream, the output streams that receive its packets. One video and one sound
    // stream with 15 copies make 16 streams in all.
    std::vector<std::vector<int>> targets(in->nb_streams);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* par = in->streams[i]->codecpar;
        const bool sound = par->codec_type == AVMEDIA_TYPE_AUDIO;
        for (int n = 0; n < (sound ? copies : 1); ++n) {
            AVStream* stream = avformat_new_stream(out, nullptr);
            if (!stream || avcodec_parameters_copy(stream->codecpar, par) < 0) return "no stream";
            // A tag belongs to the container it came from; zero lets the Matroska muxer choose one
            // that suits it.
            stream->codecpar->codec_tag = 0;
            // Only the rate stated in the header changes. The packets are copied as they are, so
            // the file makes a claim its sound does not keep.
            if (sound && soundRate > 0) stream->codecpar->sample_rate = soundRate;
            stream->time_base = in->streams[i]->time_base;
            targets[i].push_back(stream->index);
        }
    }
    if (avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out, nullptr) < 0)
        return "cannot write the header";
    AvPtr<AVPacket> packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const AVRational from_base = in->streams[packet->stream_index]->time_base;
        for (int target : targets[packet->stream_index]) {
            // Each target needs a packet of its own, because rescaling changes the timestamps in
            // place and writing takes over the packet's reference.
            AvPtr<AVPacket> copy(av_packet_clone(packet.get()));
            copy->stream_index = target;
            // The time base is read from the output stream here since writing the header may have
            // replaced the one asked for above.
            av_packet_rescale_ts(copy.get(), from_base, out->streams[target]->time_base);
            if (av_interleaved_write_frame(out, copy.get()) < 0) return "cannot write";
        }
        av_packet_unref(packet.get());
    }
    return av_write_trailer(out) < 0 ? "cannot finish" : "";
}

// Reads a decoder to its end, taking the sound as the mixer would; the
// reason it failed (empty when it played through) and whether it had sound.
struct Played {
    std::string error;
    bool sound = false;
};
Played playThrough(const fs::path& file) {
    VideoDecoder decoder(file.string(), true, 48000);
    // Sound is drained on a second thread while this one pops pictures, so neither queue stays
    // full waiting for the other. The thread refers to the decoder and is joined before the
    // decoder goes out of scope.
    std::thread mixer([&decoder] {
        engine::SoundStream& sound = *decoder.sound();
        // waitForFrames(1) returning with no frames left is taken as the end of the sound, and it
        // is what lets the thread finish and join() return.
        for (sound.waitForFrames(1); sound.frames() > 0; sound.waitForFrames(1))
            sound.read(sound.frames(), 1.0f, {});
    });
    for (;;) {
        decoder.waitForFrames(1);
        if (auto frame = decoder.pop()) {
            decoder.recycle(std::move(frame->rgba));
            continue;
        }
        // Decoding can end while pictures are still queued, so an ended decoder is left only when
        // its queue is empty. A failed one is left as soon as there is no picture to pop.
        if (decoder.state() == VideoDecoder::State::Failed ||
            (decoder.state() == VideoDecoder::State::Ended && decoder.buffered() == 0))
            break;
    }
    mixer.join();
    return {decoder.error(), decoder.hasSound()};
}

class VideoDecoderLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("city-video-limits-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    fs::path write(const std::string& name, int width, int height, int pictures = 2) {
        const fs::path file = dir_ / name;
        const std::vector<test::Rgb> colours(pictures, test::Rgb{40, 80, 120});
        EXPECT_EQ(test::writeTestVideo(file, colours, 24, width, height), "");
        return file;
    }
    fs::path dir_;
};

TEST_F(VideoDecoderLimitsTest, FilesPastTheLimitsAreRefusedOrPlayWithoutTheirSound) {
    struct Case {
        const char* name;
        std::function<fs::path()> file;
        const char* reason;  // the start of the error; empty when it plays
        bool sound = true;   // whether its sound plays beside the pictures
    };
    const auto copied = [&](const char* name, int copies, int soundRate) {
        const fs::path file = dir_ / name;
        EXPECT_EQ(remux(write("source.mkv", 16, 16), file, copies, soundRate), "");
        return file;
    };
    // The sizes lie close to the limit: 4096x4096 is 16777216 pixels and plays, 4112x4096 is
    // 16842752 and does not. The stream rows count the video too, so 15 sound copies make 16
    // streams and 16 make 17. The list names a file that exists, so its refusal is not due to a
    // missing target.
    const Case cases[] = {
        {"a single picture", [&] { return write("single.mkv", 16, 16, 1); }, ""},
        {"a picture just within the limit", [&] { return write("within.mkv", 4096, 4096); }, ""},
        {"more pixels than the limit", [&] { return write("huge.mkv", 4112, 4096); },
         "the pictures are 4112x4096, past the limit"},
        {"a list of other files to play",
         [&] {
             write("other.mkv", 16, 16);
             ::test::writeText(dir_ / "list.mkv", "ffconcat version 1.0\nfile 'other.mkv'\n");
             return dir_ / "list.mkv";
         },
         "cannot open", false},
        {"as many streams as allowed", [&] { return copied("fifteen.mkv", 15, 0); }, ""},
        {"more streams than allowed", [&] { return copied("seventeen.mkv", 16, 0); }, "cannot open",
         false},
        {"a sound too slow to resample", [&] { return copied("slow.mkv", 1, 100); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = playThrough(c.file());
        const std::string& error = played.error;
        // Only the start of the error is compared, and an empty reason matches any text, so the
        // cases that should play need the separate check for an empty error below.
        EXPECT_EQ(error.substr(0, std::string(c.reason).size()), c.reason) << error;
        if (*c.reason == '\0') {
            EXPECT_EQ(error, "");
            EXPECT_EQ(played.sound, c.sound);
        }
    }
}

}  // namespace
}  // namespace city
