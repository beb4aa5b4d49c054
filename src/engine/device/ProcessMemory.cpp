#include "engine/device/ProcessMemory.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CITY_ASAN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CITY_ASAN_ALLOCATOR 1
#endif

#if defined(CITY_ASAN_ALLOCATOR)
#include <cstddef>
// The sanitizer runtime's allocator figures (its header is not always installed).
extern "C" {
std::size_t __sanitizer_get_heap_size();
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_free_bytes();
}
#endif

namespace engine::device {

ProcessMemory ProcessMemory::now() {
    ProcessMemory memory;
#if defined(CITY_ASAN_ALLOCATOR)
    // The sanitizer's allocator replaces the C one, whose figures then stay zero.
    memory.reserved = __sanitizer_get_heap_size();
    memory.allocated = __sanitizer_get_current_allocated_bytes();
    memory.unusedReserved = __sanitizer_get_free_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    memory.reserved = info.arena + info.hblkhd;
    memory.allocated = info.uordblks + info.hblkhd;
    memory.unusedReserved = info.fordblks;
#endif
    return memory;
}

}  // namespace engine::device
