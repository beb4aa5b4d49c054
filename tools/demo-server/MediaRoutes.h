#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace city::demo {

// The demo's picture, archive and download routes beside the translation route:
//   GET  /demo/pictures/<id>/<name>.png  a small PNG, its colour from the id
//   GET  /demo/resources.zip             a zip of demo resources (a folder and text files)
//   GET  /demo/large.bin                 4 MiB of fixed bytes, byte ranges served
//   POST /demo/upload                    a multipart form with the PNG part "imageData";
//                                        answers the address the picture is served at
class MediaRoutes {
public:
    static constexpr std::size_t kLargeBytes = std::size_t(4) << 20;

    // Adds the routes; they stay valid while the returned object lives.
    static std::shared_ptr<MediaRoutes> add(httplib::Server& server);

    static std::string picture(int width, int height, unsigned seed);
    static std::string resourcesZip();
    static std::string largeFile();

private:
    std::mutex lock_;
    std::map<std::string, std::string> uploads_;
    int uploaded_ = 0;
};

}  // namespace city::demo
