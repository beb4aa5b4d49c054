#pragma once

namespace city {

// Message codes the second socket transport queues for itself.
struct Protocal {
    static constexpr int Connect = 101;
    static constexpr int Exception = 102;
    static constexpr int Disconnect = 103;
};

// Why the second transport lost its connection.
enum class DisType { Exception = 0, Disconnect = 1 };

const char* disTypeName(DisType type);

}  // namespace city
