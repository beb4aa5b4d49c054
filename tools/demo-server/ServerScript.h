#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "WireFrames.h"

namespace city::demo {

// What the server does on one scripted connection: send a byte stream cut at
// the given offsets, then end the connection in the given way.
struct ConnectionScript {
    enum class End { Keep, Close, Reset };

    Bytes stream;
    std::vector<std::size_t> splits;
    // When set, each piece waits for one more request from the client, so each
    // piece lands in a read of its own.
    bool gate = true;
    End end = End::Close;

    // The stream cut at `splits` (offsets past the end are ignored).
    std::vector<Bytes> pieces() const;
};

// Scripts for the connections in accept order; the last one repeats.
struct ServerScript {
    std::vector<ConnectionScript> connections;

    const ConnectionScript* forConnection(std::size_t index) const;

    // {"connections":[{"frames":[{"event":1,"call":2,"flag":0,"zip":1,"text":"..",
    //   "hex":"..","length":-1}], "short":[{"code":7,"text":".."}], "hex":"..",
    //   "splits":[3,7], "gate":true, "end":"close"|"reset"|"keep"}]}
    static ServerScript fromJson(const std::string& text);
};

}  // namespace city::demo
