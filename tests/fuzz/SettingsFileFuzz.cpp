// The settings file as found on disk: any bytes open as some settings (a
// corrupt file is set aside), and what was loaded saves, and saves again to
// the same bytes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzInput.h"
#include "engine/settings/SettingsStore.h"
#include "engine/scene/Log.h"

namespace {

namespace fs = std::filesystem;

// Removed when the run ends.
struct Folder {
    fs::path path;
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& folder() {
    static const Folder dir{[] {
        // Memory-backed where there is one: every save syncs to disk.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
        fs::path d = base / ("settings-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }()};
    return dir.path;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opens the file, marks the store changed and saves it; the file's new bytes.
std::string openAndSave(const fs::path& file) {
    engine::SettingsStore prefs;
    prefs.open(file);
    prefs.setInt("fuzz-marker", 1);
    fuzz::check(prefs.save(), "a loaded store does not save");
    return readAll(file);
}

[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = folder() / engine::SettingsStore::kFileName;
    std::error_code ec;
    fs::remove(fs::path(file).concat(".corrupt"), ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string saved = openAndSave(file);
    fuzz::check(openAndSave(file) == saved, "saved settings read back differently");
    return 0;
}
