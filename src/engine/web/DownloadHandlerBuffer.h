#pragma once

#include "engine/web/DownloadHandler.h"

#include <string>
#include <vector>

namespace engine {

// Keeps the whole body in memory; data() grows on every frame of the transfer.
class DownloadHandlerBuffer : public DownloadHandler {
public:
    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const WebRequest& request) override { return {}; }

    const std::vector<uint8_t>& data() const { return data_; }
    std::string text() const;

protected:
    // Frees the collected bytes once a subclass has made what it needed from them.
    void releaseData() { std::vector<uint8_t>().swap(data_); }

private:
    std::vector<uint8_t> data_;
};

}  // namespace engine
