#pragma once

#include <cstddef>

namespace test {

// Measures what the code under test takes from the heap through operator
// new: the most it held at once and its largest single request, both since
// the meter started. Linked into a test program with HeapMeter.cpp, which
// replaces the global allocation functions of that program.
class HeapMeter {
public:
    HeapMeter();
    // Bytes held at the high point, above what was held when the meter started.
    std::size_t peakBytes() const;
    std::size_t largestRequest() const;
};

}  // namespace test
