#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/web/DownloadHandler.h"

namespace city {

// Writes a response body to a file as it arrives. The bytes go to a temporary
// file beside it (<file>.download), which replaces the file, synced, only once
// the transfer has finished: a failed or cut transfer, or a full disk, leaves
// the previous file as it was.
class FileDownloadHandler : public engine::DownloadHandler {
public:
    explicit FileDownloadHandler(std::filesystem::path file);
    ~FileDownloadHandler() override;
    FileDownloadHandler(const FileDownloadHandler&) = delete;
    FileDownloadHandler& operator=(const FileDownloadHandler&) = delete;

    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const engine::WebRequest& request) override;

    const std::filesystem::path& file() const { return file_; }
    // Removes what a failed transfer wrote; the file it was to replace stays.
    void discard();

private:
    bool open();
    void fail(const char* what);
    void closeTemporary();

    std::filesystem::path file_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace city
