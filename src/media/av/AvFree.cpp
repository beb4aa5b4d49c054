/*
 * Lets smart pointers release FFmpeg objects, with one overload for each type calling the
 * library's matching function. Except for the scaler's, these functions take a pointer's address
 * and null it, which here changes only the parameter.
 */
#include "media/av/AvFree.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace city {

void AvFree::operator()(AVCodecContext* codec) const {
    avcodec_free_context(&codec);
}

void AvFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void AvFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void AvFree::operator()(SwrContext* resample) const {
    swr_free(&resample);
}

void AvFree::operator()(SwsContext* scale) const {
    sws_freeContext(scale);
}

// Closes the opened file as well as freeing the context.
void AvFree::operator()(AVFormatContext* input) const {
    avformat_close_input(&input);
}

}  // namespace city
