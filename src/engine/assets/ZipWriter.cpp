/*
 * Gathers entries in memory and turns them into a zip archive returned as bytes. add() merely
 * queues; finish() hands the queue to libzip over a memory source, and the archive is written when
 * zip_close() runs, after which the source is read back. Dates and file modes are fixed, so they
 * do not vary with the clock or the machine. The queue is left as it was.
 */
#include "engine/assets/ZipWriter.h"

#include <zip.h>

#include <memory>

namespace engine {
namespace {

// Years since 1980 sit from bit 9 up, the month from bit 5 and the day below, giving 0 + 32 + 1 =
// 33.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The Unix mode, a regular file with rw-r--r--, belongs in the upper 16 bits of the attributes.
constexpr zip_uint32_t kFileMode = 0100644u << 16;

struct SourceCloser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

ZipWriter::Bytes readAll(zip_source_t* source, std::string* error) {
    ZipWriter::Bytes out;
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0) {
        if (error) *error = zip_error_strerror(zip_source_error(source));
        return out;
    }
    out.resize(stat.size);
    const zip_int64_t n = zip_source_read(source, out.data(), stat.size);
    zip_source_close(source);
    // A short read counts as failure too, so a cut-off archive is not returned.
    if (n < 0 || static_cast<zip_uint64_t>(n) != stat.size) {
        if (error) *error = "could not read back the archive";
        out.clear();
    }
    return out;
}

bool addEntry(zip_t* archive, const std::string& name, const ZipWriter::Bytes& data,
              bool compress) {
    // libzip reads the data in place, and not before zip_close(), so `data` must stay unchanged
    // until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive owns the source only once zip_file_add() has succeeded.
        zip_source_free(source);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(archive, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                    compress ? 9 : 0) == 0 &&
           zip_file_set_dostime(archive, i, 0, kDosDate1980, 0) == 0 &&
           zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kFileMode) == 0;
}

}  // namespace

void ZipWriter::add(std::string entry, Bytes data, bool compress) {
    entries_.push_back({std::move(entry), std::move(data), compress});
}

ZipWriter::Bytes ZipWriter::finish(std::string* error) const {
    zip_error_t zerror;
    zip_error_init(&zerror);
    // Holds one reference to the source; the one added below goes to the archive, which drops it
    // when closed or discarded.
    std::unique_ptr<zip_source_t, SourceCloser> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &zerror));
    if (!buffer) {
        if (error) *error = zip_error_strerror(&zerror);
        zip_error_fini(&zerror);
        return {};
    }
    zip_source_keep(buffer.get());  // the archive closing must not free the bytes we read back
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zerror);
    if (!archive) {
        if (error) *error = zip_error_strerror(&zerror);
        zip_error_fini(&zerror);
        zip_source_free(buffer.get());  // drop the reference kept for the archive
        return {};
    }
    zip_error_fini(&zerror);
    for (const Entry& entry : entries_) {
        if (!addEntry(archive, entry.name, entry.data, entry.compress)) {
            if (error) *error = entry.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) != 0) {
        if (error) *error = zip_strerror(archive);
        // A failed zip_close() leaves the archive open, so it must still be discarded, after its
        // error text has been copied.
        zip_discard(archive);
        return {};
    }
    return readAll(buffer.get(), error);
}

}  // namespace engine
