/*
 * Gives the zip and download tests their raw material: archives written through libzip, and
 * helpers that read, write, generate and list files. ZipMaker opens the archive when it is built,
 * queues entries through chained calls and writes the file only in close. libzip reads the entry
 * data at that point, so the maker keeps it alive until then.
 */
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace city::test {

// Writes zip archives at test time with libzip, which takes any entry name,
// hostile ones included.
class ZipMaker {
public:
    explicit ZipMaker(std::filesystem::path file) : file_(std::move(file)) {
        int code = 0;
        archive_ = zip_open(file_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive_) throw std::runtime_error("cannot create " + file_.string());
    }
    ~ZipMaker() {
        // Still open here when close was not called or has thrown; the queued entries are dropped
        // and nothing is written.
        if (archive_) zip_discard(archive_);
    }

    // The name must not be empty, as its last character is read.
    ZipMaker& folder(const std::string& name) {
        // zip_dir_add would drop the trailing slash handling of odd names.
        return add(name.back() == '/' ? name : name + "/", "", false);
    }
    ZipMaker& file(const std::string& name, std::string data, bool compress = true) {
        return add(name, std::move(data), compress);
    }
    ZipMaker& link(const std::string& name, const std::string& target) {
        add(name, target, false);
        // A link's target is stored as the entry's data. The Unix file mode in the upper 16 bits
        // of the attributes is what marks the entry as a link.
        zip_file_set_external_attributes(archive_, last_, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        return *this;
    }
    // Writes the archive; the maker is spent afterwards.
    std::filesystem::path close() {
        if (zip_close(archive_) != 0) throw std::runtime_error(zip_strerror(archive_));
        // libzip has freed the archive by now, so the destructor must not discard it again.
        archive_ = nullptr;
        return file_;
    }

private:
    ZipMaker& add(const std::string& name, std::string data, bool compress) {
        // Each string gets its own place on the heap: libzip keeps the bare pointer, and a short
        // string stored in the vector itself would move when the vector grows.
        data_.push_back(std::make_unique<std::string>(std::move(data)));
        zip_source_t* source =
            zip_source_buffer(archive_, data_.back()->data(), data_.back()->size(), 0);
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // libzip takes over the source only on success, so a rejected one has to be freed here.
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive_));
        }
        last_ = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(archive_, last_, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        return *this;
    }

    std::filesystem::path file_;
    zip_t* archive_ = nullptr;
    zip_uint64_t last_ = 0;
    std::vector<std::unique_ptr<std::string>> data_;
};

// A file that cannot be opened reads as an empty string, just like a file without bytes.
inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    const std::string text = readWhole(file);
    return {text.begin(), text.end()};
}

inline void writeWhole(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the function returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that deflate poorly, so sizes on disk are what they claim.
inline std::string noise(size_t count, unsigned seed = 7) {
    // The seed is fixed, so a second call with the same arguments gives equal bytes to compare a
    // file against.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Every regular file under `folder`, relative, sorted.
inline std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace city::test
