/*
 * Checks that packed data inflates back to the original, that inflating holds a bounded amount of
 * heap, and that a set output limit is exact. Each payload is packed by the same class that
 * unpacks it, so the tests need no stored data.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "net/FrameStream.h"
#include "net/Gzip.h"
#include "support/HeapMeter.h"

namespace {

using Mina::Bytes;
using Mina::Gzip;

// The seed is fixed, so the payload is the same in every run.
Bytes randomBytes(std::size_t n) {
    std::mt19937 random(7);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

struct InflateCase {
    const char* name;
    Bytes payload;
};

void PrintTo(const InflateCase& c, std::ostream* out) {
    *out << c.name;
}

class GzipInflateTest : public ::testing::TestWithParam<InflateCase> {};

// The output is the only buffer worth its name: an inflate that holds several
// times the payload at once would take hundreds of megabytes for a frame the
// server may legally send.
TEST_P(GzipInflateTest, HoldsLittleMoreThanTheOutput) {
    const Bytes& payload = GetParam().payload;
    const Bytes packed = Gzip::compress(payload.data(), payload.size());
    Bytes out;
    std::size_t peak = 0;
    {
        // The meter lives only around the inflate, so packing and the comparison do not count.
        test::HeapMeter meter;
        out = Gzip::decompress(packed.data(), packed.size(), std::size_t(64) << 20);
        peak = meter.peakBytes();
    }
    EXPECT_EQ(out, payload);
    // For the two-byte payload the bound is 6 + 65536 bytes, nearly all fixed allowance.
    EXPECT_LE(peak, payload.size() * 3 + 64 * 1024)
        << "held " << peak << " bytes to inflate " << packed.size() << " into " << payload.size();
}

INSTANTIATE_TEST_SUITE_P(Payloads, GzipInflateTest,
                         ::testing::Values(InflateCase{"Incompressible", randomBytes(1 << 20)},
                                           InflateCase{"Zeros", Bytes(4 << 20, 0)},
                                           InflateCase{"Small", Bytes{'h', 'i'}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GzipTest, OutputPastTheLimitIsAFrameError) {
    const Bytes payload(100000, 'a');
    const Bytes packed = Gzip::compress(payload.data(), payload.size());
    EXPECT_EQ(Gzip::decompress(packed.data(), packed.size(), payload.size()), payload);
    // An output of exactly 100000 bytes passes above; with a limit of 99999 it must throw.
    EXPECT_THROW(Gzip::decompress(packed.data(), packed.size(), payload.size() - 1),
                 Mina::FrameError);
}

}  // namespace
