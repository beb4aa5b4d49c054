/*
 * Decodes a file with FFmpeg on one worker thread that the constructor starts and the destructor
 * joins. decode() opens the container, picks a picture stream and perhaps a sound stream, then
 * feeds packets to their decoders until the file ends. Pictures are converted to RGBA and go
 * through push() into a short queue that pop() empties; sound is resampled and written to sound_.
 * mutex_ guards the queue, the state, the error text and the stop flag; room_ wakes the worker
 * when space appears, filled_ wakes waitForFrames().
 */
#include "media/VideoDecoder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "media/PictureBufferPool.h"
#include "media/av/AvFree.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace city {
namespace {

// A container that stops this far before its recorded length was cut short.
constexpr double kShortfallSeconds = 0.25;

// The containers videos come in; the others (playlists, scripts, raw
// streams) could name further files or be anything at all.
constexpr const char* kContainers = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,ogg,avi,wav";
// A picture and a sound track and then some: a file with more is not a clip.
constexpr int kMaxStreams = 16;

// Options handed to FFmpeg, freed with whatever it left unused.
class AvOptions {
public:
    AvOptions() = default;
    ~AvOptions() { av_dict_free(&dict_); }
    // Two copies would free the same dictionary.
    AvOptions(const AvOptions&) = delete;
    AvOptions& operator=(const AvOptions&) = delete;
    AvOptions& set(const char* key, const char* value) {
        // FFmpeg copies key and value here, so a temporary string's c_str() may be passed.
        av_dict_set(&dict_, key, value, 0);
        return *this;
    }
    // A pointer to the pointer, because the open calls replace the dictionary with one of the
    // entries they did not use.
    AVDictionary** get() { return &dict_; }

private:
    AVDictionary* dict_ = nullptr;
};

// Sound rates and channel counts a clip may have: the resampler's output for
// a packet grows with the rate's ratio to the mixer's, so a rate of a few Hz
// would have it allocate thousands of samples for every one in the file.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 384000;
constexpr int kMaxSoundChannels = 8;

// Both ends of the range are allowed. At the lowest rate, 1024 samples become 6144 for a 48000 Hz
// mixer, six for one.
bool playableSound(const AVCodecParameters& sound) {
    return sound.sample_rate >= kMinSoundRate && sound.sample_rate <= kMaxSoundRate &&
           sound.ch_layout.nb_channels > 0 && sound.ch_layout.nb_channels <= kMaxSoundChannels;
}

// Both the sides and the area must fit: 8192x2048 is exactly kMaxPixels and passes, 8192x2049 does
// not. Zero or negative sides are refused.
bool withinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= VideoDecoder::kMaxSide &&
           height <= VideoDecoder::kMaxSide && int64_t(width) * height <= VideoDecoder::kMaxPixels;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

VideoDecoder::VideoDecoder(std::string file, bool withSound, int soundRate)
    : file_(std::move(file)),
      withSound_(withSound),
      soundRate_(soundRate),
      sound_(std::make_shared<engine::SoundStream>(kBufferedSoundFrames)) {
    // Failures are reported once, in the player's own words.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // Started in the body, when the other members exist, since run() uses them at once.
    thread_ = std::thread([this] { run(); });
}

// The worker looks at stopping_ only in push(), so the join lasts until its next push, a refused
// sound write or the end of decode().
VideoDecoder::~VideoDecoder() {
    {
        // Set under the lock so that push() cannot test the flag, miss the notification and then
        // sleep for good.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    // Closed before the join, because the worker may be busy writing sound and leaves when write()
    // returns false.
    sound_->close();
    thread_.join();
    // The worker has ended, so the queue is read without the lock.
    for (VideoFrame& frame : frames_)
        PictureBufferPool::instance().give(std::move(frame.rgba));
}

VideoDecoder::State VideoDecoder::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool VideoDecoder::hasSound() const {
    std::lock_guard lock(mutex_);
    return hasSound_;
}

std::string VideoDecoder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

size_t VideoDecoder::buffered() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

size_t VideoDecoder::mostBuffered() const {
    std::lock_guard lock(mutex_);
    return mostBuffered_;
}

// fail() can empty the queue between this call and pop(), so a caller still has to check what
// pop() returns.
std::optional<double> VideoDecoder::nextSeconds() const {
    std::lock_guard lock(mutex_);
    if (frames_.empty()) return std::nullopt;
    return frames_.front().seconds;
}

std::optional<std::pair<int, int>> VideoDecoder::nextSize() const {
    std::lock_guard lock(mutex_);
    if (frames_.empty()) return std::nullopt;
    return std::pair{frames_.front().width, frames_.front().height};
}

std::optional<VideoFrame> VideoDecoder::pop() {
    std::optional<VideoFrame> frame;
    {
        std::lock_guard lock(mutex_);
        if (frames_.empty()) return std::nullopt;
        frame = std::move(frames_.front());
        frames_.pop_front();
    }
    // Notified after the lock is released, so the woken worker can take it at once.
    room_.notify_all();
    return frame;
}

void VideoDecoder::waitForFrames(size_t count) const {
    // Zero becomes 1 and 10 becomes 4: push() stops at kBufferedFrames, so a wait for more would
    // last until the file ended.
    count = std::clamp<size_t>(count, 1, kBufferedFrames);
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this, count] {
        return frames_.size() >= count || state_ == State::Ended || state_ == State::Failed;
    });
}

// Drops the pictures still waiting, so a failed decoder has nothing left to show. Callers in
// decode() return right after it, which keeps Failed the final state.
void VideoDecoder::fail(std::string why) {
    {
        std::lock_guard lock(mutex_);
        state_ = State::Failed;
        error_ = std::move(why);
        frames_.clear();
    }
    filled_.notify_all();
}

void VideoDecoder::recycle(engine::PixelBuffer pixels) {
    PictureBufferPool::instance().give(std::move(pixels));
}

bool VideoDecoder::push(VideoFrame frame) {
    std::unique_lock lock(mutex_);
    // Holds the worker back while the queue is full, which bounds the memory used for decoded
    // pictures.
    room_.wait(lock, [this] { return stopping_ || frames_.size() < kBufferedFrames; });
    if (stopping_) return false;
    frames_.push_back(std::move(frame));
    mostBuffered_ = std::max(mostBuffered_, frames_.size());
    // The first picture is what ends Opening.
    state_ = State::Decoding;
    lock.unlock();
    filled_.notify_all();
    return true;
}

// An exception leaving a thread's function would terminate the program, so it becomes the
// decoder's error instead.
void VideoDecoder::run() {
    try {
        decode();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    // No more sound comes; what was decoded still plays.
    sound_->close();
}

// Each early return either has called fail() or follows a push or sound write that was refused;
// only running to the last lines sets Ended.
void VideoDecoder::decode() {
    AVFormatContext* raw = nullptr;
    AvOptions open;
    open.set("format_whitelist", kContainers)
        .set("protocol_whitelist", "file")
        .set("max_streams", std::to_string(kMaxStreams).c_str());
    if (int code = avformat_open_input(&raw, file_.c_str(), nullptr, open.get()); code < 0)
        return fail("cannot open: " + describe(code));
    // Owned only from here on: when opening fails, FFmpeg frees the context itself.
    AvPtr<AVFormatContext> format(raw);
    if (int code = avformat_find_stream_info(format.get(), nullptr); code < 0)
        return fail("no stream information: " + describe(code));
    const AVCodec* codec = nullptr;
    // Gives the stream's index and its decoder, or a negative code when there is none.
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return fail("no video stream");
    AVStream* stream = format->streams[index];
    // Zero means the container leaves the size to the pictures, checked as they come.
    if (const AVCodecParameters* p = stream->codecpar;
        (p->width != 0 || p->height != 0) && !withinLimits(p->width, p->height))
        return fail("the pictures are " + sizeText(p->width, p->height) + ", past the limit");
    AvPtr<AVCodecContext> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return fail("cannot set up the decoder");
    // The codec refuses larger pictures before it allocates them.
    AvOptions codecOptions;
    codecOptions.set("max_pixels", std::to_string(kMaxPixels).c_str());
    if (int code = avcodec_open2(context.get(), codec, codecOptions.get()); code < 0)
        return fail("cannot open the decoder: " + describe(code));
    // The sound, when asked for and present; a sound that cannot be decoded
    // leaves the pictures playing silently.
    AvPtr<AVCodecContext> soundContext;
    AvPtr<SwrContext> resample;
    const AVCodec* soundCodec = nullptr;
    // The picture stream is passed as the related one, so that sound belonging to the same program
    // is preferred.
    const int soundIndex = withSound_ ? av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1,
                                                            index, &soundCodec, 0)
                                      : -1;
    if (soundIndex >= 0 && soundCodec && playableSound(*format->streams[soundIndex]->codecpar)) {
        soundContext.reset(avcodec_alloc_context3(soundCodec));
        SwrContext* raw = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Each step needs the one before: the resampler is set up from the layout, format and rate
        // of the opened decoder. Its output is interleaved stereo floats at soundRate_.
        if (soundContext &&
            avcodec_parameters_to_context(soundContext.get(),
                                          format->streams[soundIndex]->codecpar) >= 0 &&
            avcodec_open2(soundContext.get(), soundCodec, nullptr) >= 0 &&
            swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, soundRate_,
                                &soundContext->ch_layout, soundContext->sample_fmt,
                                soundContext->sample_rate, 0, nullptr) >= 0) {
            resample.reset(raw);
            // Mono sound plays at its own level on both sides, as clips do.
            static const double kMonoToBoth[2] = {1.0, 1.0};
            // The matrix has to be set before swr_init(), which prepares the mixing from it.
            if (soundContext->ch_layout.nb_channels == 1)
                swr_set_matrix(resample.get(), kMonoToBoth, 1);
            if (swr_init(resample.get()) < 0) resample.reset();
        }
        // Without a resampler the decoder goes too, so a non-null soundContext tells the packet
        // loop that both exist.
        if (!resample) soundContext.reset();
    }
    if (resample) {
        // Set before the first push, so whoever has seen a picture waiting reads the final answer.
        std::lock_guard lock(mutex_);
        hasSound_ = true;
    } else {
        sound_->close();
    }
    // Seconds per timestamp unit: with a base of 1/1000, a timestamp of 40 is 0.04 s.
    const double timeBase = av_q2d(stream->time_base);
    // The container's duration is in microseconds, so 2500000 gives 2.5 s. An unknown one gives 0,
    // which turns off the length check at the end.
    const double recorded = format->duration > 0 ? format->duration / double(AV_TIME_BASE) : 0.0;

    AvPtr<AVPacket> packet(av_packet_alloc());
    AvPtr<AVFrame> frame(av_frame_alloc());
    AvPtr<SwsContext> scale;
    // Where the latest picture ends, in seconds.
    double reached = 0.0;
    size_t pictures = 0;
    double frameLength = 0.0;
    // 25 pictures a second give 0.04 s each; an unknown rate has a numerator of 0 and leaves the
    // length at 0.
    if (stream->avg_frame_rate.num > 0) frameLength = 1.0 / av_q2d(stream->avg_frame_rate);

    // Takes every picture the decoder has ready. True means it wants another packet or is fully
    // flushed, false that decode() must return.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(context.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                fail("cannot decode: " + describe(got));
                return false;
            }
            const int w = frame->width, h = frame->height;
            // Checked for each picture, since the size can change within a stream.
            if (!withinLimits(w, h)) {
                fail("a picture is " + sizeText(w, h) + ", past the limit");
                return false;
            }
            // Returns the same context while size and format stay the same, otherwise frees it and
            // makes another. Ownership is therefore released into the call and taken back from its
            // result.
            scale.reset(sws_getCachedContext(
                scale.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!scale) {
                fail("cannot convert the pictures");
                return false;
            }
            VideoFrame out;
            out.width = w;
            out.height = h;
            // Four bytes a pixel without row padding: 1920x1080 takes 8294400 bytes.
            out.rgba = PictureBufferPool::instance().take(static_cast<size_t>(w) * h * 4);
            uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {w * 4, 0, 0, 0};
            sws_scale(scale.get(), frame->data, frame->linesize, 0, h, planes, strides);
            const int64_t pts = frame->best_effort_timestamp;
            // A picture without a timestamp starts where the previous one ended: after one at 0.04
            // s lasting 0.04 s, it gets 0.08 s.
            out.seconds = pts == AV_NOPTS_VALUE ? reached : pts * timeBase;
            reached = out.seconds + frameLength;
            ++pictures;
            // Lets the decoder's buffer go before push(), which may wait a long time.
            av_frame_unref(frame.get());
            if (!push(std::move(out))) return false;
        }
    };

    std::vector<float> mixed;
    // A decoding error ends the loop like a lack of data, so bad sound does not fail the pictures.
    // False means only that the stream took no more samples.
    auto drainSound = [&]() -> bool {
        while (avcodec_receive_frame(soundContext.get(), frame.get()) >= 0) {
            // An upper bound per channel that includes samples the resampler still holds; a
            // negative error code becomes an empty buffer.
            const int most = swr_get_out_samples(resample.get(), frame->nb_samples);
            mixed.resize(static_cast<size_t>(std::max(most, 0)) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(mixed.data())};
            const int made =
                swr_convert(resample.get(), out, most,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
            // made counts samples per channel, so 1024 of them are 2048 floats.
            if (made > 0 && !sound_->write(std::span<const float>(mixed.data(), made * 2)))
                return false;
        }
        return true;
    };

    for (;;) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return fail("cannot read: " + describe(read));
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(context.get(), packet.get());
            // The decoder keeps its own reference to the data, so the packet can be reused for the
            // next read.
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return fail("cannot decode: " + describe(sent));
            // Emptying the decoder after each packet makes room for the next one.
            if (!drain()) return;
        } else if (soundContext && packet->stream_index == soundIndex) {
            const int sent = avcodec_send_packet(soundContext.get(), packet.get());
            av_packet_unref(packet.get());
            // A sound packet the decoder refuses is skipped and the pictures go on.
            if (sent >= 0 && !drainSound()) return;
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (soundContext) {
        // A null packet tells the decoder that no more input comes, so it hands out what it still
        // holds.
        avcodec_send_packet(soundContext.get(), nullptr);
        if (!drainSound()) return;
    }
    // Decoders keep pictures back to put them in display order; without this flush the last ones
    // would be lost.
    avcodec_send_packet(context.get(), nullptr);
    if (!drain()) return;
    // A lone picture at the start ends where it starts when the rate is unknown.
    if (pictures == 0) return fail("no pictures");
    // With 10 s recorded, pictures ending at 9.8 s pass, while 9.6 s is a failure.
    if (recorded > 0.0 && reached + kShortfallSeconds < recorded)
        return fail("the file ends at " + std::to_string(reached) + " s of its " +
                    std::to_string(recorded) + " s");
    {
        std::lock_guard lock(mutex_);
        // Pictures may still be queued now, so a reader is done only when the state is Ended and
        // buffered() is 0.
        state_ = State::Ended;
    }
    filled_.notify_all();
}

}  // namespace city
