#pragma once
#include <cstddef>

namespace city::luamods::pb {

// Finds where a serialized FileDescriptorSet that failed to parse goes wrong:
// the start of the value (just past its tag) whose read failed, innermost first.
class LoadErrorLocator {
public:
    static size_t locate(const char* data, size_t size);
};

}  // namespace city::luamods::pb
