// Makes the demo package's music, effects and intro video in a copy of its
// source folder, before the bundle tool packs it.
#include <iostream>

#include "media/build/DemoMedia.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: demo-media SOURCE_COPY_DIR\n";
        return 2;
    }
    const std::string error = city::DemoMedia::write(argv[1]);
    if (!error.empty()) {
        std::cerr << "demo-media: " << error << "\n";
        return 1;
    }
    return 0;
}
