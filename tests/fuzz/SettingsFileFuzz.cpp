// The settings file as found on disk: any bytes open as some settings (a
// corrupt file is set aside), and what was loaded saves, and saves again to
// the same bytes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzInput.h"
#include "engine/scene/Log.h"
#include "engine/settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// Memory-backed where there is one: every save syncs to disk.
fs::path folder() {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
    return base / ("settings-fuzz-" + std::to_string(::getpid()));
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
    // Made and removed for each input: libFuzzer ends without running destructors.
    const fs::path dir = folder();
    fs::create_directories(dir);
    const fs::path file = dir / engine::SettingsStore::kFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string saved = openAndSave(file);
    fuzz::check(openAndSave(file) == saved, "saved settings read back differently");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
