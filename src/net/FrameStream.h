#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Mina {

// A frame the peer announced that we refuse to read (bad or oversized length).
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reassembles length-prefixed frames from a byte stream. Bytes of an
// incomplete frame are kept between reads; whole frames are cut straight from
// the caller's buffer, so only a frame that spans reads is copied here.
//
// Format supplies kHeaderSize and payloadLength(header), which throws
// FrameError for a length it will not accept, and may set kNeedsMoreThanHeader:
// then a frame is cut only while more than a header's bytes are unread, so a
// bare header of an empty frame waits for the next bytes.
template <class Format>
class FrameStream {
public:
    static constexpr std::size_t kHeaderSize = Format::kHeaderSize;

    // Calls onFrame(header, payload, payloadLength) for each whole frame, in order.
    template <class OnFrame>
    void append(const std::uint8_t* data, std::size_t n, OnFrame&& onFrame) {
        append(
            data, n, [](const std::uint8_t*, std::size_t) { return std::size_t(0); }, onFrame);
    }

    // As above, but runs of whole frames in the read go to cutAll(data, n), which
    // takes the frames it can from the front and returns the bytes it used;
    // onFrame gets only the frames it stops at (and those spanning reads).
    template <class CutAll, class OnFrame>
    void append(const std::uint8_t* data, std::size_t n, CutAll&& cutAll, OnFrame&& onFrame) {
        while (!pending_.empty() && n > 0) {
            std::size_t take = std::min(missing(), n);
            pending_.insert(pending_.end(), data, data + take);
            data += take;
            n -= take;
            if (pending_.size() >= kHeaderSize && missing() == 0 &&
                (n > 0 || enough(pending_.size()))) {
                onFrame(pending_.data(), pending_.data() + kHeaderSize,
                        pending_.size() - kHeaderSize);
                pending_.clear();
            }
        }
        std::size_t used = 0;
        while (enough(n - used)) {
            used += cutAll(data + used, n - used);
            if (!enough(n - used)) break;
            const std::uint8_t* header = data + used;
            std::size_t length = Format::payloadLength(header);
            if (n - used - kHeaderSize < length) break;
            onFrame(header, header + kHeaderSize, length);
            used += kHeaderSize + length;
        }
        pending_.insert(pending_.end(), data + used, data + n);
    }

    // Forgets an incomplete frame (a new connection starts from its first byte).
    void clear() { pending_.clear(); }
    std::size_t pendingBytes() const { return pending_.size(); }

private:
    static constexpr bool kNeedsMoreThanHeader = [] {
        if constexpr (requires { Format::kNeedsMoreThanHeader; })
            return Format::kNeedsMoreThanHeader;
        return false;
    }();
    // Whether `unread` bytes are enough to cut a frame from.
    static constexpr bool enough(std::size_t unread) {
        return kNeedsMoreThanHeader ? unread > kHeaderSize : unread >= kHeaderSize;
    }

    // Bytes still needed to finish the header, or else the frame.
    std::size_t missing() const {
        if (pending_.size() < kHeaderSize) return kHeaderSize - pending_.size();
        return kHeaderSize + Format::payloadLength(pending_.data()) - pending_.size();
    }

    std::vector<std::uint8_t> pending_;
};

}  // namespace Mina
