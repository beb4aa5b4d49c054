#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace city {

// Frees what FFmpeg allocates, each kind with its own call; the decoder, the
// writer and the benchmarks hold FFmpeg objects through AvPtr.
struct AvFree {
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* resample) const;
    void operator()(SwsContext* scale) const;
    // An opened input: an output owns its io as well and is closed by its writer.
    void operator()(AVFormatContext* input) const;
};

template <class T>
using AvPtr = std::unique_ptr<T, AvFree>;

}  // namespace city
