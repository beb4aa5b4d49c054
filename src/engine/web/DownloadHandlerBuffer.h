#pragma once

#include "engine/web/DownloadHandler.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {

// Keeps the whole body in memory; data() grows on every frame of the transfer,
// up to the request's body cap.
class DownloadHandlerBuffer : public DownloadHandler {
public:
    // Room for the announced length at once instead of growing by doubling.
    void expectLength(std::uint64_t length) override;
    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const WebRequest& request) override { return {}; }

    const std::vector<uint8_t>& data() const { return data_; }
    std::string text() const;

protected:
    // Hands the collected bytes over; data() is empty afterwards.
    std::vector<uint8_t> takeData() { return std::exchange(data_, {}); }

private:
    std::vector<uint8_t> data_;
};

}  // namespace engine
