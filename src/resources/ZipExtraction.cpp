/*
 * Unpacks the entries of a zip archive under one folder and stops with an exception at the first
 * entry that breaks a rule. run walks the entries in index order: the name becomes a path, the
 * folders on that path are searched for links, the entry's kind and sizes are checked, and only
 * then is its data copied through a temporary file that gets its final name last. The set of
 * folders known to be plain is shared by the whole walk. Files finished before a failing entry
 * stay in place.
 */
#include "resources/ZipExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace city {
namespace fs = std::filesystem;
namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// zip_open reports a failure only as a code, as there is no archive to ask. The text belongs to
// the zip_error_t, so it is copied before zip_error_fini frees it.
std::string libzipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Archive openArchive(const fs::path& file) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw ZipError("cannot open " + file.string() + ": " + libzipError(code));
    return Archive(archive);
}

bool isSymbolicLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits hold the file mode. With 0xA1FF0000 the shift
    // gives 0xA1FF (octal 120777), whose type bits 0xA000 equal S_IFLNK.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

fs::path temporaryBeside(const fs::path& place) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep names apart between processes and within one: b.txt in process
    // 42 gives .b.txt.part-42-0, then .b.txt.part-42-1. Staying in the same folder matters for the
    // later rename, which cannot cross file systems.
    return place.parent_path() / ("." + place.filename().string() + ".part-" +
                                  std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// A file that gets its name only when whole. It is made without a name in its
// folder (O_TMPFILE) where the file system allows, so a process that dies
// leaves nothing; elsewhere under a temporary name beside its place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path place) : place_(std::move(place)) {
        fd_ = ::open(place_.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd_ >= 0) return;
        path_ = temporaryBeside(place_);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) fail("cannot create", path_);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(const char* bytes, size_t count) {
        while (count > 0) {
            // write may take less than asked: of 65536 bytes it may take 40000, and the next round
            // sends the remaining 25536.
            const ssize_t written = ::write(fd_, bytes, count);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail("cannot write", place_);
            bytes += written;
            count -= static_cast<size_t>(written);
        }
    }
    // Named `place` now that it is whole, replacing what was there.
    void commit() {
        // linkat never replaces an existing name, so a free place is settled in this one step,
        // while a taken one needs a second name and a rename, which swaps the file in atomically.
        // A file that had a temporary name from the start skips both links.
        if (path_.empty() && link(place_)) return;
        if (path_.empty()) {
            // The place is taken: a named copy first, then one rename over it.
            path_ = temporaryBeside(place_);
            if (!link(path_)) fail("cannot name", path_);
        }
        // fd_ is emptied first, so the destructor cannot close the same number again, even when
        // close reports an error.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) fail("cannot close", path_);
        if (::rename(path_.c_str(), place_.c_str()) != 0) fail("cannot replace", place_);
        kept_ = true;
    }

private:
    // False when `name` is taken; throws on other failures.
    bool link(const fs::path& name) {
        // Straight from the descriptor where the kernel allows it (it spares
        // a walk through /proc per file), else through its /proc name.
        int done = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (done != 0 && errno != EEXIST) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            // The /proc name is itself a link; AT_SYMLINK_FOLLOW makes the new name refer to the
            // open file instead of to that link.
            done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (done == 0) {
            kept_ = true;
            return true;
        }
        if (errno != EEXIST) fail("cannot name", name);
        return false;
    }
    // Reads errno, so it has to be called before anything else can change it.
    [[noreturn]] static void fail(const char* what, const fs::path& file) {
        throw ZipError(std::string(what) + " " + file.string() + ": " + std::strerror(errno));
    }

    fs::path place_;
    fs::path path_;  // the temporary name, when it has one
    int fd_ = -1;
    bool kept_ = false;
};

// Refuses a folder on the way that is a symbolic link: it could point anywhere.
// Folders found plain stay plain (the walk makes no links), so each is asked
// once. The place itself may be a link: a rename replaces the link, it does
// not write through it.
void refuseLinksOnTheWay(const fs::path& outDir, const fs::path& place, const std::string& name,
                         std::set<fs::path>& plain) {
    const fs::path folder = place.parent_path();
    if (plain.count(folder)) return;
    fs::path at = outDir;
    for (const fs::path& step : folder.lexically_relative(outDir)) {
        if (step == ".") continue;
        at /= step;
        if (plain.count(at)) continue;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(at, error)))
            throw ZipError("zip entry " + name + " leads through the symbolic link " + at.string());
        // A step that cannot be looked up, such as a folder not made yet, is not remembered and is
        // asked again for the next entry.
        if (!error) plain.insert(at);
    }
}

void checkSizes(const zip_stat_t& stat, const std::string& name) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    if ((stat.valid & kNeeded) != kNeeded) throw ZipError("zip entry " + name + " has no sizes");
    if (stat.size > ZipExtraction::kMaxEntryBytes)
        throw ZipError("zip entry " + name + " claims " + std::to_string(stat.size) +
                       " bytes, more than an entry may hold");
    // Whole-number division: 1101000 bytes from 1000 give 1101 and are refused, 1100999 give 1100
    // and pass. The max keeps a compressed size of 0 from dividing by zero.
    if (stat.size > 0 &&
        stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > ZipExtraction::kMaxRatio)
        throw ZipError("zip entry " + name + " claims " + std::to_string(stat.size) +
                       " bytes from " + std::to_string(stat.comp_size) +
                       " compressed, more than deflate can give");
}

void extractFile(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& place,
                 const std::string& name) {
    fs::create_directories(place.parent_path());
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) throw ZipError("cannot read zip entry " + name + ": " + zip_strerror(archive));
    TemporaryFile out(place);
    std::array<char, 64 * 1024> buffer;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0)
            throw ZipError("cannot read zip entry " + name + ": " + zip_file_strerror(entry.get()));
        if (got == 0) break;
        total += static_cast<zip_uint64_t>(got);
        // Checked before the write, so the size accepted by checkSizes also bounds what reaches
        // the disk.
        if (total > stat.size)
            throw ZipError("zip entry " + name + " holds more than its " +
                           std::to_string(stat.size) + " bytes");
        out.write(buffer.data(), static_cast<size_t>(got));
    }
    if (total != stat.size)
        throw ZipError("zip entry " + name + " ends after " + std::to_string(total) + " of " +
                       std::to_string(stat.size) + " bytes");
    out.commit();
}

}  // namespace

// Only a reference to progress is kept, so the atomic must outlive this object.
ZipExtraction::ZipExtraction(fs::path zipFile, fs::path outDir, std::atomic<float>& progress)
    : zipFile_(std::move(zipFile)), outDir_(std::move(outDir)), progress_(progress) {}

fs::path ZipExtraction::placeOf(const fs::path& outDir, const std::string& name) {
    const auto refuse = [&name](const char* why) {
        throw ZipError("zip entry " + name + " is refused: " + why);
    };
    if (name.empty()) refuse("it has no name");
    if (name.front() == '/' || name.front() == '\\') refuse("its name is absolute");
    if (name.size() > 1 && name[1] == ':') refuse("its name is absolute");
    fs::path place = outDir;
    std::string_view rest = name;
    while (!rest.empty()) {
        // Both slashes split on every platform, and empty and "." steps vanish: a//./b\c.txt
        // becomes a/b/c.txt under outDir. A ".." is refused wherever it stands, so a/../b fails
        // although it would stay inside.
        const size_t slash = rest.find_first_of("/\\");
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (step == "..") refuse("it leads out of the folder");
        if (step.empty() || step == ".") continue;
        place /= std::string(step);
    }
    if (place == outDir) refuse("it names the folder itself");
    return place;
}

void ZipExtraction::run() {
    fs::create_directories(outDir_);
    Archive archive = openArchive(zipFile_);
    progress_.store(0.0f, std::memory_order_release);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::set<fs::path> plainFolders;
    for (zip_int64_t k = 0; k < count; ++k) {
        // Counts the entry being started: with 4 entries the first shows 0.25, and the last shows
        // 1 while it is still being written. An archive without entries leaves it at 0.
        progress_.store(static_cast<float>(k + 1) / static_cast<float>(count),
                        std::memory_order_release);
        const auto index = static_cast<zip_uint64_t>(k);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throw ZipError("cannot read zip entry " + std::to_string(k) + ": " +
                           zip_strerror(archive.get()));
        const std::string name = stat.name;
        const fs::path place = placeOf(outDir_, name);
        refuseLinksOnTheWay(outDir_, place, name, plainFolders);
        if (isSymbolicLink(archive.get(), index))
            throw ZipError("zip entry " + name + " is refused: it is a symbolic link");
        // placeOf drops a trailing slash, so only the name still tells a folder. It has also
        // refused empty names, so there is a last character to ask.
        if (name.back() == '/' || name.back() == '\\') {
            fs::create_directories(place);
            continue;
        }
        checkSizes(stat, name);
        extractFile(archive.get(), index, stat, place, name);
    }
}

}  // namespace city
