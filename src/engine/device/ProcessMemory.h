#pragma once

#include <cstdint>

namespace engine::device {

// The native heap as the C allocator sees it, in bytes.
struct ProcessMemory {
    // Obtained from the system for the heap.
    std::uint64_t reserved = 0;
    // Handed out and not yet freed.
    std::uint64_t allocated = 0;
    // Reserved but free.
    std::uint64_t unusedReserved = 0;

    static ProcessMemory now();
};

}  // namespace engine::device
