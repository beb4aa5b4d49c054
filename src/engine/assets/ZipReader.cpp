/*
 * Opens a zip archive held in memory through libzip and gives out its entries: inflated into a new
 * buffer, inflated in pieces merely to check them, or, when stored, as a view into the archive's
 * own bytes. The constructor also walks the central directory for local header offsets, which
 * storedView() needs. If that walk fails, views are refused while read() and verify() go on
 * working. Those two share openEntry(), which weighs the declared sizes before anything is
 * inflated. A mutex guards the libzip handle, as each read moves state inside it.
 */
#include "engine/assets/ZipReader.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

std::string describe(zip_error_t* error) {
    // The text is copied first, because zip_error_fini() frees the memory the message may live in.
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Where a stored entry's data begins, from its local header; 0 when the
// header does not fit the archive.
uint64_t storedDataOffset(const std::vector<uint8_t>& bytes, uint64_t localHeader) {
    constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
    constexpr uint64_t kLocalHeaderSize = 30;
    if (localHeader + kLocalHeaderSize > bytes.size()) return 0;
    const uint8_t* header = bytes.data() + localHeader;
    if (le32(header) != kLocalHeaderSignature) return 0;
    // The name and the extra field stand between the 30 fixed bytes and the data. Their lengths
    // come from the local header, as the extra field may differ from the central directory's. A
    // header at 100 with a 9-byte name and no extra field puts the data at 139, so a real result
    // is never 0.
    return localHeader + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
}

// Local header offsets from the central directory; empty for ZIP64 or
// anything unexpected (callers then copy entries through libzip).
std::vector<uint64_t> readLocalHeaders(const std::vector<uint8_t>& bytes) {
    constexpr uint32_t kEndSignature = 0x06054b50;
    constexpr uint32_t kCentralSignature = 0x02014b50;
    constexpr size_t kEndSize = 22, kCentralSize = 46;
    if (bytes.size() < kEndSize) return {};
    size_t end = bytes.size() - kEndSize;
    // The end record may be followed by a comment of up to 65535 bytes, so the search goes
    // backwards from the last place the record fits and stops after that distance.
    const size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
    while (le32(bytes.data() + end) != kEndSignature) {
        if (end == lowest) return {};
        --end;
    }
    const uint8_t* record = bytes.data() + end;
    const uint16_t count = le16(record + 10);
    uint64_t pos = le32(record + 16);
    std::vector<uint64_t> offsets;
    for (uint16_t i = 0; i < count; ++i) {
        if (pos + kCentralSize > bytes.size()) return {};
        const uint8_t* entry = bytes.data() + pos;
        if (le32(entry) != kCentralSignature) return {};
        const uint32_t offset = le32(entry + 42);
        // This value marks a ZIP64 entry, whose real offset is kept in the extra field.
        if (offset == 0xFFFFFFFFu) return {};
        offsets.push_back(offset);
        // Name, extra field and comment follow the 46 fixed bytes, so an entry with a 9-byte name
        // and nothing else moves on by 55.
        pos += kCentralSize + le16(entry + 28) + le16(entry + 30) + le16(entry + 32);
    }
    return offsets;
}

// Why an entry's declared size cannot be believed, if it cannot.
std::optional<std::string> checkClaim(const zip_stat_t& stat, uint64_t maxBytes,
                                      uint64_t archiveSize) {
    const std::string claim = "claims " + std::to_string(stat.size) + " bytes";
    // Comes first, so that the ratio test below multiplies a size no larger than the archive.
    if (stat.comp_size > archiveSize) {
        return "claims " + std::to_string(stat.comp_size) + " compressed bytes in an archive of " +
               std::to_string(archiveSize);
    }
    if (stat.size > maxBytes) {
        return claim + ", more than the " + std::to_string(maxBytes) + " an entry may hold";
    }
    if (stat.comp_method == ZIP_CM_STORE) {
        if (stat.size != stat.comp_size) {
            return claim + " but stores " + std::to_string(stat.comp_size);
        }
    } else if (stat.size > stat.comp_size * ZipReader::kMaxRatio) {
        return claim + " from " + std::to_string(stat.comp_size) + " compressed, beyond what " +
               "compression can give";
    }
    return std::nullopt;
}

// Stats an entry; the reason when that fails or its claims cannot be believed.
std::optional<std::string> statEntry(zip_t* archive, zip_int64_t index, uint64_t maxBytes,
                                     uint64_t archiveSize, zip_stat_t& stat) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    // libzip marks in `valid` which fields it filled in; the sizes and the method must all be
    // there before checkClaim() uses them.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & kNeeded) != kNeeded) {
        return std::string(zip_strerror(archive));
    }
    return checkClaim(stat, maxBytes, archiveSize);
}

// Finds, stats and opens an entry; null with the reason in `problem` when
// any of that fails.
zip_file_t* openEntry(zip_t* archive, const std::string& entry, uint64_t maxBytes,
                      uint64_t archiveSize, zip_stat_t& stat, std::string& problem) {
    const zip_int64_t index = zip_name_locate(archive, entry.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        problem = "no such entry";
        return nullptr;
    }
    if (auto reason = statEntry(archive, index, maxBytes, archiveSize, stat)) {
        problem = *reason;
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) problem = zip_strerror(archive);
    return file;
}

}  // namespace

bool ZipReader::centralOffset(int64_t index, uint64_t& localHeader) const {
    if (index < 0 || static_cast<size_t>(index) >= localHeaders_.size()) return false;
    localHeader = localHeaders_[static_cast<size_t>(index)];
    return true;
}

std::unique_ptr<ZipReader> ZipReader::open(std::shared_ptr<const Bytes> bytes, std::string* error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    // The 0 tells libzip not to free the buffer. It reads the bytes in place without copying them,
    // so the reader keeps its share of them for as long as the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &zerror);
    if (!source) {
        if (error) *error = describe(&zerror);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        if (error) *error = describe(&zerror);
        return nullptr;
    }
    zip_error_fini(&zerror);
    return std::unique_ptr<ZipReader>(new ZipReader(std::move(bytes), archive));
}

ZipReader::ZipReader(std::shared_ptr<const Bytes> bytes, zip_t* archive)
    : bytes_(std::move(bytes)), archive_(archive), localHeaders_(readLocalHeaders(*bytes_)) {
    // The offsets are looked up by libzip's index, so a differing count would pair entries with
    // wrong offsets. Without the list storedView() declines and callers use read().
    if (static_cast<zip_int64_t>(localHeaders_.size()) != zip_get_num_entries(archive_, 0)) {
        localHeaders_.clear();
    }
}

ZipReader::~ZipReader() {
    // Closes without writing anything. This runs before bytes_ is released, so libzip does not
    // outlive the memory it reads.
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

std::optional<ZipReader::Bytes> ZipReader::read(const std::string& entry, std::string* error,
                                                uint64_t maxBytes) const {
    std::lock_guard lock(mutex_);
    auto fail = [&](std::string text) -> std::optional<Bytes> {
        if (error) *error = entry + ": " + text;
        return std::nullopt;
    };
    zip_stat_t stat;
    std::string problem;
    zip_file_t* file = openEntry(archive_, entry, maxBytes, bytes_->size(), stat, problem);
    if (!file) return fail(problem);
    Bytes data;
    uint64_t got = 0;
    while (got < stat.size) {
        // Each step at most doubles what has really arrived.
        constexpr uint64_t kFirstStep = 64 * 1024;
        // When reads come back full, a 200,000-byte entry is fetched in steps of 65,536, 65,536
        // and 68,928 bytes. A false claim therefore costs memory in proportion to the data that
        // arrived.
        const uint64_t step = std::min(stat.size - got, std::max(kFirstStep, got));
        data.reserve(got + step);
        data.resize(got + step);
        const zip_int64_t n = zip_fread(file, data.data() + got, step);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
        // A read may return less than asked for; the unused end is cut off so that the next step
        // starts right after the real data.
        data.resize(got);
    }
    data.resize(got);
    // Reading past the end makes libzip compare the CRC of what it inflated.
    char probe;
    // 0 means a proper end, more than 0 data beyond the declared size, and less than 0 an error
    // such as a wrong CRC. An empty entry skips the loop but is still probed here.
    const zip_int64_t tail = got == stat.size ? zip_fread(file, &probe, 1) : -1;
    // Must be copied before zip_fclose(), which frees the file together with its error text.
    std::string text = zip_file_strerror(file);
    zip_fclose(file);
    const std::string claimed = std::to_string(stat.size) + " bytes it claims";
    if (got < stat.size) {
        return fail("holds " + std::to_string(got) + " of the " + claimed + " (" + text + ")");
    }
    if (tail > 0) return fail("inflates past the " + claimed);
    if (tail < 0) return fail(text);
    return data;
}

bool ZipReader::verify(const std::string& entry, std::string* error, uint64_t maxBytes) const {
    std::lock_guard lock(mutex_);
    auto fail = [&](std::string text) {
        if (error) *error = entry + ": " + text;
        return false;
    };
    zip_stat_t stat;
    std::string problem;
    zip_file_t* file = openEntry(archive_, entry, maxBytes, bytes_->size(), stat, problem);
    if (!file) return fail(problem);
    // libzip compares the CRC when a read reaches the end of the entry.
    char piece[64 * 1024];
    zip_int64_t n = 0;
    // Each piece overwrites the last. The loop ends with 0 at the end of the entry or a negative
    // value on an error, and the test below tells them apart.
    while ((n = zip_fread(file, piece, sizeof piece)) > 0) {
    }
    std::string text = zip_file_strerror(file);
    zip_fclose(file);
    if (n < 0) return fail(text);
    return true;
}

bool ZipReader::storedView(const std::string& entry, std::span<const uint8_t>& view,
                           std::string* error) const {
    std::lock_guard lock(mutex_);
    const zip_int64_t index = zip_name_locate(archive_, entry.c_str(), ZIP_FL_ENC_GUESS);
    zip_stat_t stat;
    // Leaves `error` alone, as do the other refusals before the CRC test: they mean that no view
    // can be given, not that the entry is damaged.
    if (index < 0 || zip_stat_index(archive_, index, 0, &stat) != 0) return false;
    constexpr zip_uint64_t kNeeded = ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    // The encryption method is looked at only when libzip supplied it. An encrypted entry can be
    // stored uncompressed too, but its raw bytes would be no use as a view.
    if ((stat.valid & kNeeded) != kNeeded || stat.comp_method != ZIP_CM_STORE ||
        ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)) {
        return false;
    }
    // libzip keeps the local header offset to itself; the central directory has it.
    uint64_t localHeader = 0;
    if (!centralOffset(index, localHeader)) return false;
    const uint64_t offset = storedDataOffset(*bytes_, localHeader);
    if (offset == 0 || offset + stat.size > bytes_->size()) return false;
    const uint8_t* data = bytes_->data() + offset;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint64_t done = 0; done < stat.size;) {
        // zlib takes the length as an unsigned int, which may be narrower than the entry size, so
        // the data goes in by pieces of at most 1 GiB: 2.5 GiB as 1, 1 and 0.5.
        const uInt chunk = static_cast<uInt>(std::min<uint64_t>(stat.size - done, 1u << 30));
        crc = crc32(crc, data + done, chunk);
        done += chunk;
    }
    if (crc != stat.crc) {
        if (error) *error = entry + ": CRC error";
        return false;
    }
    // The view points into bytes_ and owns nothing, so it must not be used after the last owner of
    // those bytes is gone.
    view = std::span<const uint8_t>(data, stat.size);
    return true;
}

}  // namespace engine
