/*
 * Packs byte buffers by dropping zero bytes, and expands them again. Input is handled in 8-byte
 * words: pack() turns a word into a bitmap plus its non-zero bytes, or starts a verbatim run
 * behind a 0xFF marker. A caller sizes the output with packBound() before packing, and calls
 * unpackedSize() before unpack(), which does no bounds checks of its own.
 */
#include "luamods/sproto/ZeroPack.h"

#include <cstring>

namespace city::luamods::sproto::zeropack {

namespace {

constexpr size_t kWord = 8;
constexpr size_t kMaxRunWords = 256;
// A dense word joins a verbatim run when copying it costs at most as much as packing it.
constexpr int kRunJoinMinNonZero = 6;

struct Word {
    uint8_t bytes[kWord] = {};
};

// Needs index * kWord < size. A short last word keeps zeros in its missing bytes, so the packed
// stream does not tell the original length.
Word wordAt(const uint8_t* in, size_t size, size_t index) {
    Word w;
    size_t start = index * kWord;
    std::memcpy(w.bytes, in + start, size - start < kWord ? size - start : kWord);
    return w;
}

int nonZeroCount(const Word& w) {
    int n = 0;
    for (uint8_t b : w.bytes)
        n += b != 0;
    return n;
}

}  // namespace

// The costliest case is a lone dense word: marker, count and 8 bytes make 10. For 9 input bytes
// that gives 2 words and a bound of 22.
size_t packBound(size_t size) {
    size_t words = (size + kWord - 1) / kWord;
    return words * (kWord + 2) + 2;
}

size_t pack(const uint8_t* in, size_t size, uint8_t* out) {
    size_t words = (size + kWord - 1) / kWord;
    size_t o = 0;
    size_t i = 0;
    while (i < words) {
        Word w = wordAt(in, size, i);
        // Only a full word starts a run, so a bitmap of 0xFF never comes from the sparse path and
        // can serve as the marker.
        if (nonZeroCount(w) == int(kWord)) {
            size_t run = 1;
            while (i + run < words && run < kMaxRunWords &&
                   nonZeroCount(wordAt(in, size, i + run)) >= kRunJoinMinNonZero) {
                ++run;
            }
            out[o++] = 0xFF;
            out[o++] = uint8_t(run - 1);
            for (size_t k = 0; k < run; ++k) {
                Word r = wordAt(in, size, i + k);
                std::memcpy(out + o, r.bytes, kWord);
                o += kWord;
            }
            i += run;
            continue;
        }
        size_t bitmapAt = o++;
        uint8_t bitmap = 0;
        for (size_t b = 0; b < kWord; ++b) {
            if (w.bytes[b]) {
                bitmap |= uint8_t(1u << b);
                out[o++] = w.bytes[b];
            }
        }
        out[bitmapAt] = bitmap;
        ++i;
    }
    return o;
}

std::optional<size_t> unpackedSize(const uint8_t* in, size_t size) {
    size_t pos = 0;
    size_t total = 0;
    while (pos < size) {
        uint8_t bitmap = in[pos++];
        size_t need;
        if (bitmap == 0xFF) {
            if (pos >= size) return std::nullopt;
            need = (size_t(in[pos++]) + 1) * kWord;
            total += need;
        } else {
            need = size_t(__builtin_popcount(bitmap));
            total += kWord;
        }
        if (size - pos < need) return std::nullopt;
        pos += need;
    }
    return total;
}

void unpack(const uint8_t* in, size_t size, uint8_t* out) {
    size_t pos = 0;
    while (pos < size) {
        uint8_t bitmap = in[pos++];
        if (bitmap == 0xFF) {
            size_t n = (size_t(in[pos++]) + 1) * kWord;
            std::memcpy(out, in + pos, n);
            out += n;
            pos += n;
            continue;
        }
        // Bit b stands for byte b: bitmap 0x05 followed by 11 22 gives 11 00 22 and five zeros.
        for (size_t b = 0; b < kWord; ++b) {
            *out++ = (bitmap >> b) & 1 ? in[pos++] : 0;
        }
    }
}

}  // namespace city::luamods::sproto::zeropack
