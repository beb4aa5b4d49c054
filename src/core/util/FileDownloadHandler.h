#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "engine/web/DownloadHandler.h"

namespace city {

// Writes a response body to a temporary file beside the destination as it
// arrives, and renames it over the destination only once the transfer ended
// with a 2xx answer that carries the whole file and, where the server gave a
// length, that many bytes arrived. On every failure the temporary file goes
// and whatever was at the destination (a file, a folder, nothing) stays as it
// was.
class FileDownloadHandler : public engine::DownloadHandler {
public:
    explicit FileDownloadHandler(std::filesystem::path file);
    ~FileDownloadHandler() override;

    void receive(std::span<const uint8_t> bytes) override;
    std::string finish(const engine::WebRequest& request) override;
    void abandon() override;

    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& temporaryFile() const { return temp_; }

private:
    bool open();
    // Why the answer is not the whole file; empty when it is.
    std::string checkAnswer(const engine::WebRequest& request) const;
    void dropTemporary();

    std::filesystem::path file_;
    std::filesystem::path temp_;
    std::ofstream out_;
    std::uint64_t written_ = 0;
    std::string error_;
    // Folders made for the temporary file, deepest first.
    std::vector<std::filesystem::path> madeFolders_;
    bool committed_ = false;
};

}  // namespace city
