// Any bytes offered as a downloaded zip archive: the extraction ends with or
// without an error (never a crash), writes nothing outside its folder, leaves
// no half-written file, and the archive is gone afterwards.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "resources/Zipper.h"

namespace fs = std::filesystem;

namespace {

const fs::path& root() {
    static const fs::path path =
        fs::temp_directory_path() / ("city-fuzz-zip-" + std::to_string(::getpid()));
    return path;
}

bool anyFileUnder(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory()) return true;
    return false;
}

bool anyTemporaryUnder(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().find(".part-") != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code error;
    fs::remove_all(root(), error);
    // The output folder sits two levels down, so "../x" and "../../x" land in watched places.
    const fs::path out = root() / "a" / "out";
    fs::create_directories(out);
    fs::create_directories(root() / "a" / "side");
    const fs::path archive = root() / "pack.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    city::Zipper zipper(archive.string(), out.string());
    zipper.ExecuteUnZip(archive.string(), out.string());
    fuzz::check(zipper.isDone() && zipper.progress() == 1.0f, "an extraction that did not end");
    fuzz::check(!zipper.isError() || !zipper.error().empty(), "an error without a text");
    fuzz::check(!fs::exists(archive), "the archive was kept");
    fuzz::check(!anyFileUnder(root() / "a" / "side"), "a file was written beside the folder");
    for (const auto& entry : fs::directory_iterator(root()))
        fuzz::check(entry.path().filename() == "a", "a file was written above the folder");
    fuzz::check(!anyTemporaryUnder(root()), "a half-written file was left");
    fs::remove_all(root(), error);
    return 0;
}
