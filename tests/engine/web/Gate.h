#pragma once

#include <condition_variable>
#include <mutex>

namespace engine::test {

// Lets a server handler wait until the test allows its next step.
class Gate {
public:
    // Allows one more step.
    void release();
    // Allows every step, now and later (so a stopping server never hangs).
    void openAll();
    // Blocks until `steps` releases have happened.
    void waitFor(int steps);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int released_ = 0;
    bool open_ = false;
};

}  // namespace engine::test
