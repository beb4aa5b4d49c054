// A script reading a received buffer: any sequence of typed reads over any
// bytes either returns values or raises "beyond the end"; writing the values
// back reproduces exactly the bytes they were read from.

#include <algorithm>
#include <cstdint>

#include "FuzzInput.h"
#include "ScriptReads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    auto ops = in.bytes(64);
    auto bytes = in.rest();
    city::ByteBuffer buffer(bytes);
    city::ByteBuffer echo;
    std::size_t consumed = fuzz::scriptReads(buffer, ops, echo);
    fuzz::check(consumed <= bytes.size(), "read past the end");
    auto written = echo.ToBytes();
    fuzz::check(
        std::equal(written.begin(), written.end(), bytes.begin(), bytes.begin() + consumed) &&
            written.size() == consumed,
        "values read do not write back to their bytes");
    return 0;
}
