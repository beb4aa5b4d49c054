#pragma once

#include <string>

namespace city {

// MD5 digests of texts and files, and the percent form of a text's bytes.
class TextDigests {
public:
    static std::string md5(const std::string& source);
    // Throws std::runtime_error "md5file() fail, error:<reason>".
    static std::string md5file(const std::string& file);
    // Every UTF-8 byte as "%" and upper-case hex without padding ("%A" for 10).
    static std::string ConvertToUtf8Str(const std::string& str);
};

}  // namespace city
