/*
 * Serves demo media over HTTP: PNG pictures drawn from a seed, a zip archive built in memory, a
 * block of repeatable bytes, and pictures that clients upload. add() builds the archive and the
 * block once, and the handlers share them through pointers they capture by value, so the data
 * outlives the call. Uploads and their counter change while serving and are touched under lock_.
 * Pictures without an upload are drawn per request.
 */
#include "MediaRoutes.h"

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace city::demo {
namespace {

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the CRC covers the four type letters as well, so both
// are joined in body first. Numbers go high byte first: a length of 16 is 00 00 00 10.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

}  // namespace

// An RGB PNG: one colour from the seed with a lighter diagonal.
std::string MediaRoutes::picture(int width, int height, unsigned seed) {
    // The remainder is 0 to 179, so a channel lies between 60 and 239 and stays darker than the
    // 255 of the diagonal. Seed 3 gives 159, 111 and 93, hence the colour 219, 171, 153.
    const unsigned char r = static_cast<unsigned char>(60 + seed * 53 % 180);
    const unsigned char g = static_cast<unsigned char>(60 + seed * 97 % 180);
    const unsigned char b = static_cast<unsigned char>(60 + seed * 31 % 180);
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // PNG expects a filter byte before the pixels of a row; 0 means they are stored
        // unfiltered.
        rows.push_back('\0');
        for (int x = 0; x < width; ++x) {
            const bool line = (x + y) % 8 == 0;
            rows.push_back(static_cast<char>(line ? 255 : r));
            rows.push_back(static_cast<char>(line ? 255 : g));
            rows.push_back(static_cast<char>(line ? 255 : b));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // Eight bits per channel, RGB, then zeros for compression, filter and interlace. The explicit
    // length keeps the zero bytes, where a C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

std::string MediaRoutes::resourcesZip() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot make the demo archive");
    // zip_close() gives up the archive's reference to the buffer; this extra one keeps the
    // finished bytes readable until zip_source_free().
    zip_source_keep(buffer);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"readme.txt", "Demo resources unpacked by Zipper.\n"},
        {"text/greeting.txt", "Welcome to the city.\n"},
        {"text/farewell.txt", "See you soon.\n"},
        {"pictures/tile.png", picture(16, 16, 3)},
    };
    zip_dir_add(archive, "text", 0);
    for (const auto& [name, data] : entries) {
        // The final 0 leaves ownership with entries, and data refers into it, so entries must
        // outlive zip_close().
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, name.c_str(), source, 0);
    }
    // The entries' bytes are read while the archive is written out.
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

std::string MediaRoutes::largeFile() {
    std::string bytes(kLargeBytes, '\0');
    // The fixed start makes the bytes the same on every call. The unsigned arithmetic wraps at 32
    // bits, and the top byte is taken because the low bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::shared_ptr<MediaRoutes> MediaRoutes::add(httplib::Server& server) {
    auto routes = std::make_shared<MediaRoutes>();
    auto zipBytes = std::make_shared<const std::string>(resourcesZip());
    auto large = std::make_shared<const std::string>(largeFile());
    server.Get(R"(/demo/pictures/(\w+)/(\w+)\.png)",
               [routes](const httplib::Request& req, httplib::Response& res) {
                   // An upload's key, such as uploaded/1, has this same two-part form, so one
                   // lookup finds uploads before a picture is drawn.
                   const std::string key = req.matches[1].str() + "/" + req.matches[2].str();
                   {
                       std::lock_guard lock(routes->lock_);
                       auto uploaded = routes->uploads_.find(key);
                       if (uploaded != routes->uploads_.end()) {
                           res.set_content(uploaded->second, "image/png");
                           return;
                       }
                   }
                   // The key is hashed to a seed, so the same address gives the same picture. For
                   // a/b the steps are 97, 3054 and 94772.
                   unsigned seed = 0;
                   for (char c : key)
                       seed = seed * 31 + static_cast<unsigned char>(c);
                   res.set_content(picture(64, 64, seed), "image/png");
               });
    server.Get("/demo/resources.zip", [zipBytes](const httplib::Request&, httplib::Response& res) {
        res.set_content(*zipBytes, "application/zip");
    });
    server.Get("/demo/large.bin", [large](const httplib::Request&, httplib::Response& res) {
        res.set_content(*large, "application/octet-stream");
    });
    server.Post("/demo/upload", [routes](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_file("imageData")) {
            res.status = 400;
            res.set_content("the form has no imageData part", "text/plain");
            return;
        }
        std::string key;
        {
            // Counter and map change under one lock, so two uploads at once get different keys.
            // The reply is built after the lock is released.
            std::lock_guard lock(routes->lock_);
            key = "uploaded/" + std::to_string(++routes->uploaded_);
            routes->uploads_[key] = req.get_file_value("imageData").content;
        }
        res.set_content("http://" + req.get_header_value("Host") + "/demo/pictures/" + key + ".png",
                        "text/plain");
    });
    return routes;
}

}  // namespace city::demo
