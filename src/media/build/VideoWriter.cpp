/*
 * Encodes generated pictures and sound into a Matroska file. VideoWriter::write checks the
 * settings and picks a temporary name, and writeStreams does the encoding: it opens both codecs,
 * describes the streams, writes the header, then for each picture encodes one frame and the
 * stretch of sound beside it. At the end both encoders are flushed and the trailer is written.
 * FFmpeg objects are held by owners that free them on each early return, and the file is closed by
 * the time writeStreams has returned, before it is renamed.
 */
#include "media/build/VideoWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <vector>

#include "media/av/AvFree.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace city {
namespace {

// Owns the muxer context and its open file. The file is closed first, since the pointer to it
// lives in the context; both may still be null after an early return.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        if (!format) return;
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
using Codec = AvPtr<AVCodecContext>;
using Frame = AvPtr<AVFrame>;

// Sends one frame (or the flush when null) and writes what comes out.
bool encode(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AvPtr<AVPacket> packet(av_packet_alloc());
    // One frame in can give no packet or several, so this drains the encoder until it asks for
    // more input (EAGAIN) or has finished flushing (EOF). Both count as success.
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // The muxer may choose its own time base when the header is written. With a stream
        // counting milliseconds, picture 1 at 24 fps moves from 1 to 42.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves it blank, so the same packet can be filled
        // again.
        if (av_interleaved_write_frame(format, packet.get()) < 0) return false;
    }
}

// Runs set before opening, because size, format and rate must be known by then. Returns null when
// the encoder is missing or refuses the settings.
Codec openCodec(AVCodecID id, AVFormatContext* format,
                const std::function<void(AVCodecContext*)>& set) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return nullptr;
    Codec context(avcodec_alloc_context3(codec));
    set(context.get());
    // Must also precede the open: it makes the encoder put its headers in the context, from where
    // they are copied into the stream's parameters.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

std::string writeStreams(const std::string& path, const VideoWriter::Settings& settings,
                         const VideoWriter::Picture& picture, const VideoWriter::Sound& sound) {
    constexpr int kRate = VideoWriter::kSoundRate;
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, "matroska", path.c_str()) < 0)
        return "no matroska muxer";
    Codec video = openCodec(AV_CODEC_ID_MPEG4, out.format, [&](AVCodecContext* c) {
        c->width = settings.width;
        c->height = settings.height;
        // One tick per picture, so a frame's pts is simply its index.
        c->time_base = {1, settings.fps};
        c->framerate = {settings.fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = settings.gop;
        c->bit_rate = settings.bitRate;
    });
    Codec audio = openCodec(AV_CODEC_ID_PCM_S16LE, out.format, [&](AVCodecContext* c) {
        c->sample_rate = kRate;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, 1);
        c->time_base = {1, kRate};
    });
    if (!video || !audio) return "no MPEG-4 or PCM encoder for this size";
    AVStream* videoStream = avformat_new_stream(out.format, nullptr);
    AVStream* audioStream = avformat_new_stream(out.format, nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video.get());
    avcodec_parameters_from_context(audioStream->codecpar, audio.get());
    videoStream->time_base = video->time_base;
    audioStream->time_base = audio->time_base;
    if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot write";
    if (avformat_write_header(out.format, nullptr) < 0) return "cannot write the header";

    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings.width;
    frame->height = settings.height;
    av_frame_get_buffer(frame.get(), 0);
    AvPtr<SwsContext> scale(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24,
                                           settings.width, settings.height, AV_PIX_FMT_YUV420P,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr));
    std::vector<uint8_t> rgb(static_cast<size_t>(settings.width) * settings.height * 3);
    // At 24 fps this is 2000 samples of sound for each picture.
    const int samplesPerPicture = kRate / settings.fps;
    Frame tone(av_frame_alloc());
    tone->format = AV_SAMPLE_FMT_S16;
    tone->sample_rate = kRate;
    tone->nb_samples = samplesPerPicture;
    av_channel_layout_default(&tone->ch_layout, 1);
    av_frame_get_buffer(tone.get(), 0);
    bool ok = scale != nullptr;
    for (int i = 0; i < settings.frames && ok; ++i) {
        picture(i, rgb);
        const uint8_t* src[1] = {rgb.data()};
        const int stride[1] = {settings.width * 3};
        // The encoder may still hold a reference to the last frame's buffer. This gives the frame
        // a buffer of its own in that case, so the new picture does not overwrite one in use.
        av_frame_make_writable(frame.get());
        sws_scale(scale.get(), src, stride, 0, settings.height, frame->data, frame->linesize);
        frame->pts = i;
        ok = encode(out.format, video.get(), videoStream, frame.get());
        av_frame_make_writable(tone.get());
        auto* samples = reinterpret_cast<int16_t*>(tone->data[0]);
        for (int s = 0; s < samplesPerPicture; ++s) {
            const double t =
                static_cast<double>(static_cast<int64_t>(i) * samplesPerPicture + s) / kRate;
            // Clamped before scaling, so 1.5 becomes 32767 instead of overflowing 16 bits.
            samples[s] =
                static_cast<int16_t>(std::lround(32767.0f * std::clamp(sound(t), -1.0f, 1.0f)));
        }
        // Counted in samples, the audio time base: picture 3 starts at 6000 at 24 fps.
        tone->pts = static_cast<int64_t>(i) * samplesPerPicture;
        ok = ok && encode(out.format, audio.get(), audioStream, tone.get());
    }
    // A null frame makes each encoder hand over what it still holds; without it the last packets
    // could be lost.
    ok = ok && encode(out.format, video.get(), videoStream, nullptr) &&
         encode(out.format, audio.get(), audioStream, nullptr);
    // The trailer call comes first in the condition, so it runs even when encoding has failed.
    if (av_write_trailer(out.format) < 0 || !ok) return "cannot encode";
    return {};
}

}  // namespace

std::string VideoWriter::write(const std::filesystem::path& file, const Settings& settings,
                               const Picture& picture, const Sound& sound) {
    // Checked before any file is touched; fps is also a divisor later on.
    if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0 || settings.frames <= 0)
        return "the size, rate and frame count must be positive";
    // Written beside the file and moved in whole, so a failure leaves no half file.
    const std::filesystem::path partial = file.string() + ".partial";
    std::string error = writeStreams(partial.string(), settings, picture, sound);
    std::error_code ec;
    if (error.empty()) std::filesystem::rename(partial, file, ec);
    if (ec) error = "cannot move into place: " + ec.message();
    // Reuses ec, whose message is already in the error text, and the result of the removal is
    // ignored.
    if (!error.empty()) std::filesystem::remove(partial, ec);
    return error;
}

}  // namespace city
