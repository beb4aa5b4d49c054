#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/web/DownloadHandler.h"

namespace city {

// Appends the answer to a ranged GET to an open file, frame by frame, after
// checking that the answer is the range asked for. A server that ignores the
// range (200 with the whole file) makes it start the file again from its
// first byte, so the file is one answer's bytes, never two spliced. Bytes past
// the announced total are refused: the file is cut back to where this answer
// began and the answer is marked bad.
class RangeAppendHandler : public engine::DownloadHandler {
public:
    // `fd` stays the caller's; `length` is its length now, `total` the size the
    // server announced; the request is the one this handler is set on.
    RangeAppendHandler(int fd, std::uint64_t length, std::uint64_t total,
                       const engine::WebRequest& request);

    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const engine::WebRequest& request) override;

    // The file's length with what was written so far.
    std::uint64_t length() const { return length_; }
    // Why the answer cannot be used (the transfer should stop); empty while it can.
    const std::string& error() const { return error_; }
    // The answer started the file again (the server ignored the range).
    bool restarted() const { return restarted_; }

    // No more writes: the file is about to be closed by its owner.
    void detach() { fd_ = -1; }

    // "bytes first-last/total" of a 206 answer; false when it is not that form.
    static bool parseContentRange(const std::string& value, std::uint64_t& first,
                                  std::uint64_t& last, std::uint64_t& total);

private:
    bool accept();
    void refuse(std::string error);
    void write(std::span<const uint8_t> bytes);

    int fd_;
    std::uint64_t start_;
    std::uint64_t length_;
    std::uint64_t total_;
    const engine::WebRequest& request_;
    bool checked_ = false;
    bool restarted_ = false;
    std::string error_;
};

}  // namespace city
