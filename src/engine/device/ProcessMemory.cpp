#include "engine/device/ProcessMemory.h"

#include <malloc.h>

namespace engine::device {

ProcessMemory ProcessMemory::now() {
    const struct mallinfo2 info = mallinfo2();
    ProcessMemory memory;
    memory.reserved = info.arena + info.hblkhd;
    memory.allocated = info.uordblks + info.hblkhd;
    memory.unusedReserved = info.fordblks;
    return memory;
}

}  // namespace engine::device
