/*
 * Builds zip archives whose headers can lie about the size of index.json, and checks that
 * BundleArchive refuses them with a reason while using little heap. bundleClaiming turns a Claim
 * into archive bytes, through the little-endian put helpers and, for a compressed entry,
 * rawDeflate. Each parameterised case pairs a Claim with a piece of the expected error. Truthful
 * claims pass through the same writer and must open, which ties the refusals to the claims rather
 * than to a malformed archive.
 */
#include "SourceTree.h"

#include "engine/assets/BundleArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/HeapMeter.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as zip fields are, whatever the host's byte order; bits above the lowest 16 are
// dropped. Through put32, 0x04034b50 becomes the bytes 50 4b 03 04.
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(Bytes& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}
void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::string rawDeflate(const std::string& text) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib header or trailer, the form a
    // zip entry holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream; with that much room one Z_FINISH call takes the
    // whole input, so no loop is needed.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One index.json entry written byte by byte, so its headers can claim any
// size: the true CRC and data, the claimed uncompressed size (through a zip64
// field when it passes 32 bits).
struct Claim {
    std::string content;
    bool deflated = false;
    // Written to both headers as the uncompressed size; the compressed size and the CRC stay true.
    uint64_t claimedSize = 0;
};

Bytes bundleClaiming(const Claim& claim) {
    const std::string name = "index.json";
    const std::string data = claim.deflated ? rawDeflate(claim.content) : claim.content;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(claim.content.data()),
                                    static_cast<uInt>(claim.content.size())));
    // 0xFFFFFFFF in the 32-bit field means the size is in the zip64 field, so a claim of exactly
    // that value needs zip64 too, while 0xFFFFFFF0 still fits.
    const bool zip64 = claim.claimedSize >= 0xFFFFFFFFu;
    Bytes extra;
    if (zip64) {
        put16(extra, 0x0001);
        put16(extra, 8);
        put64(extra, claim.claimedSize);
    }
    const uint32_t size32 = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(claim.claimedSize);
    const uint16_t method = claim.deflated ? 8 : 0;
    const uint16_t version = zip64 ? 45 : 20;
    // The fields that the local header and the central record share in the same order, so the two
    // cannot disagree about the claim.
    auto common = [&](Bytes& out) {
        put16(out, version);
        put16(out, 0);       // flags
        put16(out, method);  // store or deflate
        put16(out, 0);       // time
        put16(out, 0x21);    // date: 1980-01-01
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, size32);
        put16(out, static_cast<uint16_t>(name.size()));
        put16(out, static_cast<uint16_t>(extra.size()));
    };
    Bytes zip;
    put32(zip, 0x04034b50);
    common(zip);
    putText(zip, name);
    zip.insert(zip.end(), extra.begin(), extra.end());
    putText(zip, data);
    const uint32_t central = static_cast<uint32_t>(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, version);
    common(zip);
    put16(zip, 0);  // comment
    put16(zip, 0);  // disk
    put16(zip, 0);  // internal attributes
    put32(zip, 0);  // external attributes
    put32(zip, 0);  // local header offset
    putText(zip, name);
    // The central record repeats the 0xFFFFFFFF marker, so it needs the zip64 field as well.
    zip.insert(zip.end(), extra.begin(), extra.end());
    const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, centralSize);
    put32(zip, central);
    put16(zip, 0);
    return zip;
}

const std::string kIndex = R"({"format": 1, "bundle": "b", "assets": []})";

struct HostileIndex {
    const char* name;
    Claim claim;
    const char* message;
};

void PrintTo(const HostileIndex& c, std::ostream* out) {
    *out << c.name;
}

class HostileIndexTest : public ::testing::TestWithParam<HostileIndex> {};

// A bundle of a few hundred bytes must not make the reader reserve what its
// headers claim: the open fails with the reason and holds next to nothing.
TEST_P(HostileIndexTest, IsRefusedWithoutSizingFromTheClaim) {
    const Bytes zip = bundleClaiming(GetParam().claim);
    ASSERT_LT(zip.size(), 4096u);
    std::string error;
    ::test::HeapMeter meter;
    auto archive = BundleArchive::open(std::make_shared<const Bytes>(zip), &error);
    EXPECT_FALSE(archive);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Far more than the archive's own bytes, far less than the claims of 8 MiB and up, so a buffer
    // sized from one of those fails here.
    EXPECT_LT(meter.peakBytes(), size_t(1) << 20);
}

// 8 MiB is under the 16777216 limit, but deflate yields at most about 1032 to 1, so a few dozen
// compressed bytes cannot reach it. The claim of 10 errs the other way: kIndex inflates to 42
// bytes.
const HostileIndex kHostileIndexes[] = {
    {"StoredClaims256MiB",
     {kIndex, false, uint64_t(256) << 20},
     "index.json: claims 268435456 bytes"},
    {"DeflatedClaims4GiB",
     {kIndex, true, 0xFFFFFFF0u},
     "index.json: claims 4294967280 bytes, more than the 16777216"},
    {"DeflatedClaimsBeyondAnyRatio",
     {kIndex, true, uint64_t(8) << 20},
     "beyond what compression can give"},
    {"Zip64Claims2To62",
     {kIndex, false, uint64_t(1) << 62},
     "index.json: claims 4611686018427387904 bytes"},
    {"DeflatedInflatesPastItsClaim",
     {kIndex, true, 10},
     "index.json: inflates past the 10 bytes it claims"},
};

// googletest accepts only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Claims, HostileIndexTest, ::testing::ValuesIn(kHostileIndexes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileBundle, TheRawWriterMakesABundleWhenItTellsTheTruth) {
    for (bool deflated : {false, true}) {
        std::string error;
        auto archive = BundleArchive::open(
            std::make_shared<const Bytes>(bundleClaiming({kIndex, deflated, kIndex.size()})),
            &error);
        EXPECT_TRUE(archive) << error;
    }
}

// Copying, dumping or comparing a value this deep would recurse past the stack.
TEST(HostileBundle, DeeplyNestedIndexIsRefused) {
    // The JSON is well formed and its size is claimed truthfully, about 400 KB, so the depth is
    // what remains to refuse.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string index = R"({"format": 1, "bundle": "b", "assets": [{"name": "a",
        "type": "text", "entry": "index.json", "deep": )" +
                              deep + "}]}";
    std::string error;
    auto archive = BundleArchive::open(
        std::make_shared<const Bytes>(bundleClaiming({index, true, index.size()})), &error);
    EXPECT_FALSE(archive);
    EXPECT_NE(error.find("nested deeper than 512 levels"), std::string::npos) << error;
}

TEST(HostileBundle, AFolderWhereTheBundleFileShouldBeIsAnError) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(BundleArchive::openFile(dir.path().string(), &error));
    EXPECT_EQ(error, "is a folder, not a file");
}

}  // namespace
}  // namespace engine
