/*
 * Computes MD5 as lower-case hex through OpenSSL's EVP interface, and writes bytes in percent
 * form. Texts are hashed in one step and files in blocks, both through a local Md5 object that is
 * used in the order construct, add, hex.
 */
#include "core/util/TextDigests.h"

#include <openssl/evp.h>

#include <fmt/format.h>
#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace city {
namespace {

std::string hexDigest(const unsigned char* digest, unsigned length) {
    std::string out;
    for (unsigned i = 0; i < length; ++i)
        out += fmt::format("{:02x}", digest[i]);
    return out;
}

// Owns one EVP context and turns OpenSSL failures into exceptions. Copying is deleted because two
// owners would free the same context.
class Md5 {
public:
    Md5() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available");
    }
    ~Md5() { EVP_MD_CTX_free(context_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void add(const void* data, size_t size) {
        if (EVP_DigestUpdate(context_, data, size) != 1) throw std::runtime_error("MD5 failed");
    }
    // Finalizing ends the digest, so call this once, after the last add.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (EVP_DigestFinal_ex(context_, digest, &length) != 1)
            throw std::runtime_error("MD5 failed");
        return hexDigest(digest, length);
    }

private:
    EVP_MD_CTX* context_;
};

}  // namespace

std::string TextDigests::md5(const std::string& source) {
    Md5 hash;
    hash.add(source.data(), source.size());
    std::string hex = hash.hex();
    return std::string(32 - std::min<size_t>(32, hex.size()), '0') + hex;
}

std::string TextDigests::md5file(const std::string& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("Could not find file '" + file + "'");
        Md5 hash;
        char buffer[64 * 1024];
        // The last short block makes read fail yet still has bytes, hence the gcount test: 100000
        // bytes arrive as 65536, then 34464.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            hash.add(buffer, static_cast<size_t>(in.gcount()));
        if (in.bad()) throw std::runtime_error("cannot read '" + file + "'");
        return hash.hex();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

std::string TextDigests::ConvertToUtf8Str(const std::string& str) {
    std::string out;
    // Unsigned bytes keep values above 127 positive, so 0xC3 is written as %C3.
    for (unsigned char byte : str)
        out += fmt::format("%{:X}", byte);
    return out;
}

}  // namespace city
