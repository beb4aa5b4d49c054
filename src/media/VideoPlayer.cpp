#include "media/VideoPlayer.h"

#include <algorithm>
#include <cstring>

#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace city {

void VideoPlayer::load(const std::string& file) {
    unload();
    fileName = file;
    decoder_ = std::make_unique<VideoDecoder>(file);
}

void VideoPlayer::play() {
    if (decoder_) playing_ = true;
}

void VideoPlayer::pause() {
    playing_ = false;
}

void VideoPlayer::stop() {
    playing_ = false;
    clock_ = 0.0;
}

void VideoPlayer::unload() {
    stop();
    decoder_.reset();
    notified_ = false;
    shown_ = dropped_ = 0;
    if (targetMaterial && targetMaterial->texture() == texture_)
        targetMaterial->setTexture(nullptr);
    if (texture_) engine::destroy(*texture_);
    texture_ = nullptr;
}

void VideoPlayer::onDestroy() {
    unload();
}

void VideoPlayer::show(VideoFrame frame) {
    if (!texture_ || texture_->width() != frame.width || texture_->height() != frame.height) {
        if (texture_) engine::destroy(*texture_);
        texture_ = engine::Texture::create(frame.width, frame.height, "video");
    }
    std::memcpy(texture_->pixelsForWriting().data(), frame.rgba.data(), frame.rgba.size());
    if (targetMaterial) targetMaterial->setTexture(texture_);
    ++shown_;
}

void VideoPlayer::finish() {
    playing_ = false;
    if (loop) {
        load(fileName);
        autoStart = true;
        return;
    }
    if (endReached) endReached();
}

void VideoPlayer::update() {
    if (!decoder_) return;
    const VideoDecoder::State state = decoder_->state();
    if (state == VideoDecoder::State::Failed) {
        engine::log::error("VideoPlayer: cannot play {}: {}", fileName, decoder_->error());
        decoder_.reset();
        playing_ = false;
        return;
    }
    if (!notified_) {
        if (decoder_->buffered() == 0) return;
        notified_ = true;
        if (autoStart) play();
        if (prepared) prepared();
        if (!decoder_) return;  // the handler unloaded it
    }
    if (!playing_) return;
    // The first picture shows on the frame playback starts.
    if (shown_ > 0) clock_ += engine::Runtime::current().frameTime().realDelta();
    std::optional<VideoFrame> due;
    while (auto next = decoder_->nextSeconds()) {
        if (*next > clock_ && (due || shown_ > 0)) break;
        if (due) ++dropped_;
        due = decoder_->pop();
    }
    if (due) show(std::move(*due));
    if (decoder_->state() == VideoDecoder::State::Ended && decoder_->buffered() == 0 && !due)
        finish();
}

}  // namespace city
