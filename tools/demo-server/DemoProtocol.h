#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WireFrames.h"

namespace city::demo {

// The demo game's requests and replies; payloads are JSON texts.
//   login  {"name":".."}            -> login  {"ok":true,"name":"..","session":n}
//   ping   {"t":..}                 -> pong   {"t":..}
//   echo   {"text":"..","zip":bool} -> echo   {"text":".."}, gzipped when "zip" is true
//   stream {"count":n,"size":s}     -> n frames of event streamData with s-byte payloads
//                                      (s at most kMaxStreamFrameBytes)
//   after login the server pushes    push   {"push":n} with call id 0 on a timer
// Unknown events get event `error` with {"error":"unknown event","event":e}, fields of
// the wrong type {"error":"bad request body",...}, a larger stream frame
// {"error":"stream frame too large",...}; a body that is not a JSON object reads as {}.
struct DemoProtocol {
    static constexpr int kLogin = 1;
    static constexpr int kPing = 2;
    static constexpr int kPong = 3;
    static constexpr int kEcho = 4;
    static constexpr int kStream = 10;
    static constexpr int kStreamData = 11;
    static constexpr int kPush = 100;
    static constexpr int kError = 99;
    static constexpr std::size_t kMaxStreamFrameBytes = std::size_t(1) << 20;

    struct StreamOrder {
        std::uint64_t count = 0;
        std::size_t size = 0;
    };

    // Replies to one request; a stream order is returned apart, since its
    // frames are produced as the socket drains.
    static std::vector<ReplyFrame> answer(const Request& request, int session,
                                          std::optional<StreamOrder>& stream);
    static ReplyFrame push(int sequence);
    // A stream frame's payload: `size` bytes ending in a non-zero byte.
    static Bytes streamPayload(std::size_t size);
};

}  // namespace city::demo
