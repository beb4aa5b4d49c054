#include "engine/assets/ZipReader.h"

#include <zip.h>

namespace engine {
namespace {

std::string describe(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::open(std::shared_ptr<const Bytes> bytes, std::string* error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &zerror);
    if (!source) {
        if (error) *error = describe(&zerror);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror);
    if (!archive) {
        zip_source_free(source);
        if (error) *error = describe(&zerror);
        return nullptr;
    }
    zip_error_fini(&zerror);
    return std::unique_ptr<ZipReader>(new ZipReader(std::move(bytes), archive));
}

ZipReader::ZipReader(std::shared_ptr<const Bytes> bytes, zip_t* archive)
    : bytes_(std::move(bytes)), archive_(archive) {}

ZipReader::~ZipReader() {
    zip_discard(archive_);
}

bool ZipReader::contains(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    return zip_name_locate(archive_, entry.c_str(), ZIP_FL_ENC_GUESS) >= 0;
}

std::vector<std::string> ZipReader::entryNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(archive_, i, ZIP_FL_ENC_GUESS))
            names.emplace_back(name);
    }
    return names;
}

std::optional<ZipReader::Bytes> ZipReader::read(const std::string& entry,
                                                std::string* error) const {
    std::lock_guard lock(mutex_);
    auto fail = [&](std::string text) -> std::optional<Bytes> {
        if (error) *error = entry + ": " + text;
        return std::nullopt;
    };
    const zip_int64_t index = zip_name_locate(archive_, entry.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return fail("no such entry");
    zip_stat_t stat;
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        return fail(zip_strerror(archive_));
    }
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file) return fail(zip_strerror(archive_));
    Bytes data(stat.size);
    zip_uint64_t got = 0;
    while (got < stat.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, stat.size - got);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    // Reading past the end makes libzip compare the CRC of what it inflated.
    char probe;
    const zip_int64_t tail = got == stat.size ? zip_fread(file, &probe, 1) : -1;
    std::string text = zip_file_strerror(file);
    zip_fclose(file);
    if (got != stat.size || tail != 0) return fail(text);
    return data;
}

}  // namespace engine
