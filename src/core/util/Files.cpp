/*
 * Wraps std::filesystem for callers with plain string paths, and looks up the host's data and
 * package folders. The two existence checks swallow errors and answer false; several other methods
 * use them to turn a missing path into a quiet default, while real failures are thrown as
 * filesystem_error. The folder lookups fall back to "." while there is no runtime.
 */
#include "core/util/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/io/InputFile.h"
#include "engine/scene/Runtime.h"

namespace fs = std::filesystem;

namespace city {
namespace {

engine::Host* application() {
    engine::Runtime* runtime = engine::Runtime::currentOrNull();
    return runtime ? &runtime->host() : nullptr;
}

std::string readAll(const std::string& path) {
    std::string problem;
    if (auto text = engine::io::InputFile::readText(path, &problem)) return std::move(*text);
    std::error_code ec;
    // The reader explains a failure only in text, so the error code is worked out afterwards. A
    // path whose status cannot be queried also counts as missing, because exists() then returns
    // false.
    const std::errc code =
        fs::exists(path, ec) ? std::errc::io_error : std::errc::no_such_file_or_directory;
    throw fs::filesystem_error("cannot read file (" + problem + ")", path,
                               std::make_error_code(code));
}

// Copying a directory into itself would copy its own copies without end.
bool isInside(const fs::path& inner, const fs::path& outer) {
    // Resolves symlinks and ".." in the part that exists, so two spellings of one folder compare
    // equal; the destination need not exist yet.
    const fs::path a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
    // Compares whole path components: /a/b/c is inside /a/b because all of the outer path is
    // matched, as it is for two equal paths, while /a/bc stops at "bc" against "b".
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

}  // namespace

bool Files::FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool Files::DirExists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

void Files::FileDelete(const std::string& path) {
    const fs::path file(path);
    // fs::remove merely returns false for a missing path, so a missing parent folder has to be
    // raised here. A missing file in an existing folder stays a quiet no-op, and a bare name has
    // no parent to check.
    if (file.has_parent_path() && !fs::is_directory(file.parent_path())) {
        throw fs::filesystem_error("cannot delete file", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // Without this check fs::remove would delete an empty directory.
    if (fs::is_directory(file)) {
        throw fs::filesystem_error("cannot delete file", file,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    fs::remove(file);
}

void Files::DelDir(const std::string& path, bool recursive) {
    if (!DirExists(path)) return;
    if (recursive) {
        fs::remove_all(path);
    } else {
        // Throws if the directory still has entries.
        fs::remove(path);
    }
}

void Files::MakePathExist(const std::string& path) {
    if (!DirExists(path)) fs::create_directories(path);
}

void Files::CopyDir(const std::string& targetPath, const std::string& destPath) {
    // Checked before anything is created, so a refused copy leaves no new folder behind.
    if (isInside(destPath, targetPath)) {
        throw fs::filesystem_error("cannot copy a directory into itself", targetPath, destPath,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    MakePathExist(destPath);
    // Merges into the destination: files of the same name are overwritten, and others already
    // there are kept.
    for (const fs::directory_entry& entry : fs::directory_iterator(targetPath)) {
        const std::string target = destPath + "/" + entry.path().filename().string();
        if (entry.is_directory()) {
            CopyDir(entry.path().string(), target);
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

std::string Files::GetFileText(const std::string& path) {
    return readAll(path);
}

std::string Files::GetFileLength(const std::string& filePath) {
    // A directory also gives "0", since FileExists accepts regular files only.
    if (!FileExists(filePath)) return "0";
    return std::to_string(fs::file_size(filePath));
}

std::string Files::GetFileContent(const std::string& filePath) {
    if (!FileExists(filePath)) return {};
    return readAll(filePath);
}

void Files::PrintLogToFile(const std::string& content, const std::string& fileName) {
    engine::Host* app = application();
    const fs::path dir = app ? app->packageFolder() : fs::path(".");
    // Append mode creates the file when it is absent. The stream gives no reason for a failed
    // open, so permission_denied below stands for every cause, a missing folder included.
    std::ofstream out(dir / fileName, std::ios::app | std::ios::binary);
    if (!out) {
        throw fs::filesystem_error("cannot open log file", dir / fileName,
                                   std::make_error_code(std::errc::permission_denied));
    }
    out << content << "\n";
}

std::string Files::DataPath() {
    engine::Host* app = application();
    return app ? app->dataDirectory().string() : std::string(".");
}

std::string Files::GetRelativePath() {
    engine::Host* app = application();
    if (!app) return "file:///./";
    // Only the package form below gets a slash appended.
    if (app->isMobile()) return "file:///" + app->dataDirectory().string();
    return "file:///" + app->packageBundleFolder().string() + "/";
}

}  // namespace city
