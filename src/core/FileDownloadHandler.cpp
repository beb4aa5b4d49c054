#include "core/FileDownloadHandler.h"

namespace city {

FileDownloadHandler::~FileDownloadHandler() {
    if (out_.is_open()) out_.close();
}

bool FileDownloadHandler::open() {
    if (out_.is_open()) return true;
    if (!error_.empty()) return false;
    std::error_code ignored;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
    out_.open(file_, std::ios::binary | std::ios::trunc);
    if (!out_) error_ = "cannot write " + file_.string();
    return error_.empty();
}

void FileDownloadHandler::receive(std::span<const uint8_t> bytes) {
    if (!open()) return;
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!out_) error_ = "cannot write " + file_.string();
}

std::string FileDownloadHandler::finish(const engine::WebRequest& request) {
    open();  // an empty body still makes an (empty) file
    out_.close();
    if (out_.fail() && error_.empty()) error_ = "cannot write " + file_.string();
    return error_;
}

void FileDownloadHandler::discard() {
    if (out_.is_open()) out_.close();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

}  // namespace city
