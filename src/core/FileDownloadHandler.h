#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "engine/web/DownloadHandler.h"

namespace city {

// Writes a response body to a file as it arrives. The file is created (or
// truncated) on the first bytes and closed when the transfer has finished;
// a failed transfer removes what was written.
class FileDownloadHandler : public engine::DownloadHandler {
public:
    explicit FileDownloadHandler(std::filesystem::path file) : file_(std::move(file)) {}
    ~FileDownloadHandler() override;

    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const engine::WebRequest& request) override;

    const std::filesystem::path& file() const { return file_; }
    // Removes a partly written file (after a failed transfer).
    void discard();

private:
    bool open();

    std::filesystem::path file_;
    std::ofstream out_;
    std::string error_;
};

}  // namespace city
