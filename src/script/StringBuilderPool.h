#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace city {

// Reusable text buffers, so frequent log lines do not allocate a new one each.
class StringBuilderPool {
public:
    static constexpr std::size_t kInitialCapacity = 256;
    static constexpr std::size_t kMaxPooled = 8;

    // A cleared buffer of at least the initial capacity.
    static std::string acquire();
    static void release(std::string buffer);
    static std::size_t pooled();

private:
    static std::mutex& mutex();
    static std::vector<std::string>& buffers();
};

}  // namespace city
