#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace city {

// Why an archive could not be unpacked; the text names the entry.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unpacks one zip archive into a folder. Every entry is checked before a byte
// of it is written: names that would land outside the folder (absolute,
// parent steps, through a symbolic link), links themselves, and sizes an entry
// cannot honestly have are refused. Each file is written without a name (or
// under a temporary one beside its place) and named only when whole, so an
// interrupted run leaves no file that looks complete.
class ZipExtraction {
public:
    // Deflate cannot do better than about 1032 to 1.
    static constexpr std::uint64_t kMaxRatio = 1100;
    static constexpr std::uint64_t kMaxEntryBytes = std::uint64_t(4) << 30;

    // `progress` gets the fraction of the entries begun, 0 to 1, as the walk goes.
    ZipExtraction(std::filesystem::path zipFile, std::filesystem::path outDir,
                  std::atomic<float>& progress);

    // Throws ZipError (or std::filesystem::filesystem_error) on the first fault.
    void run();

    // The entry's place under `outDir`, or ZipError when the name would leave it.
    static std::filesystem::path placeOf(const std::filesystem::path& outDir,
                                         const std::string& name);

private:
    std::filesystem::path zipFile_;
    std::filesystem::path outDir_;
    std::atomic<float>& progress_;
};

}  // namespace city
