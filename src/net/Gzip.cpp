#include "net/Gzip.h"

#include <fmt/format.h>
#include <zlib.h>

#include <stdexcept>

#include "net/FrameStream.h"

namespace Mina {
namespace {

constexpr int kGzipWindow = 15 + 16;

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
    Bytes work(n * 5);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    for (;;) {
        z.next_out = work.data();
        z.avail_out = static_cast<uInt>(work.size());
        int rc = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = work.size() - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            throw zlibError("gzip decompress", rc, z);
        }
        if (out.size() + produced > maxOutput) {
            inflateEnd(&z);
            throw FrameError(fmt::format("payload inflates past {} bytes", maxOutput));
        }
        out.insert(out.end(), work.data(), work.data() + produced);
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
