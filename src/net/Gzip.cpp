/*
 * Wraps zlib for gzip data held in memory: compress() works in one pass into a buffer sized for
 * the worst case, decompress() loops with a growing output and a hard limit on its size.
 */
#include "net/Gzip.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "net/FrameStream.h"

namespace Mina {
namespace {

// For zlib, 15 is the largest window and adding 16 selects the gzip wrapper instead of the zlib
// one.
constexpr int kGzipWindow = 15 + 16;
constexpr std::size_t kFirstStep = 64 * 1024;

std::runtime_error zlibError(const char* what, int code, const z_stream& z) {
    return std::runtime_error(fmt::format("{}: {} ({})", what, z.msg ? z.msg : "zlib error", code));
}

}  // namespace

Bytes Gzip::compress(const std::uint8_t* data, std::size_t n) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw zlibError("gzip compress", Z_STREAM_ERROR, z);
    Bytes out(deflateBound(&z, static_cast<uLong>(n)));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // The buffer was sized by an upper bound, so it is cut to the bytes really written.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw zlibError("gzip compress", rc, z);
    return out;
}

Bytes Gzip::decompress(const std::uint8_t* data, std::size_t n, std::size_t maxOutput) {
    Bytes out;
    if (n == 0) return out;
    z_stream z{};
    if (inflateInit2(&z, kGzipWindow) != Z_OK)
        throw zlibError("gzip decompress", Z_STREAM_ERROR, z);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    auto tooLarge = [&] {
        inflateEnd(&z);
        return FrameError(fmt::format("payload inflates past {} bytes", maxOutput));
    };
    // Room for as much as came in, which real payloads seldom inflate to less
    // than; once that is full, a small scratch shows whether more comes before
    // the output grows, by half each time.
    out.reserve(std::min(n, maxOutput));
    std::uint8_t scratch[16 * 1024];
    for (;;) {
        const std::size_t held = out.size();
        const bool full = held == out.capacity();
        if (!full) out.resize(out.capacity());
        z.next_out = full ? scratch : out.data() + held;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(
            full ? sizeof scratch : out.size() - held, std::numeric_limits<uInt>::max()));
        const uInt offered = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = offered - z.avail_out;
        if (!full) out.resize(held + produced);
        // Z_BUF_ERROR only says that no progress was possible; the test for no output below ends
        // the loop in that case.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            throw zlibError("gzip decompress", rc, z);
        }
        // The vector may have more capacity than was reserved, so the limit is tested on the bytes
        // produced. Exactly maxOutput bytes still pass.
        if (held + produced > maxOutput) throw tooLarge();
        if (full && produced > 0) {
            // Grows by half but at least by kFirstStep: 100,000 held bytes become room for
            // 165,536, while 200,000 become 300,000, both capped at maxOutput.
            const std::size_t grown = std::min(held + std::max(held / 2, kFirstStep), maxOutput);
            out.reserve(std::max(grown, held + produced));
            out.insert(out.end(), scratch, scratch + produced);
        }
        // A finished member skips the no-output test below, because an empty member may be
        // followed by one with data.
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            inflateReset(&z);  // another gzip member follows
            continue;
        }
        if (produced == 0) break;  // nothing more to be had (input cut short)
    }
    inflateEnd(&z);
    return out;
}

}  // namespace Mina
