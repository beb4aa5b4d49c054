#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace test {

// The bytes of this process held in memory now.
inline std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace test
