#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// libasound writes every step of a failed device lookup to stderr, some eight
// lines on a machine without a sound card. Once installed, its messages go to
// the log instead: those raised while a device opens as one line, later ones
// one by one.
class AlsaMessages {
public:
    static AlsaMessages& instance();

    // Takes libasound's messages from now on; nothing when built without it.
    void install();
    // Between these the messages are kept; the end logs the last in one line.
    void beginOpening();
    void endOpening();
    // A message from libasound.
    void take(std::string message);

private:
    AlsaMessages() = default;

    std::mutex mutex_;
    bool installed_ = false;
    bool opening_ = false;
    std::vector<std::string> kept_;
};

}  // namespace engine
