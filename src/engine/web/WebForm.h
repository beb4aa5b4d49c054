#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A multipart/form-data body: text fields and file parts, sent in the order added.
class WebForm {
public:
    struct Part {
        std::string name;
        std::vector<uint8_t> bytes;
        // Set for file parts only; text fields have neither.
        std::string fileName;
        std::string contentType;
        bool isFile = false;
    };

    void addField(std::string name, std::string value);
    void addFile(std::string name, std::vector<uint8_t> bytes, std::string fileName,
                 std::string contentType = "application/octet-stream");

    const std::vector<Part>& parts() const { return parts_; }
    bool empty() const { return parts_.empty(); }

private:
    std::vector<Part> parts_;
};

}  // namespace engine
