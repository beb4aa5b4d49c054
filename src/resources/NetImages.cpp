/*
 * Fetches pictures over web requests and shares the textures in a memory map keyed by the last two
 * parts of the address. A request is answered from that map, or joins the waiters of a download
 * already running for the same key, or starts one. When the download ends, the texture enters the
 * map first, then the waiters are called, and a picture fetched over http is also written as a PNG
 * under the head folder. Entries carry a last-use tick, which the trimming sorts by. Uploads go
 * their own way and touch neither the map nor the waiters.
 */
#include "resources/NetImages.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "core/util/Files.h"
#include "engine/io/DurableFile.h"
#include "engine/scene/Log.h"
#include "engine/web/DownloadHandlerBuffer.h"
#include "engine/web/DownloadHandlerTexture.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"

namespace city {
namespace fs = std::filesystem;
namespace {

// Split keeping empty parts, as "a//b" has three.
std::vector<std::string> splitAt(const std::string& text, char mark) {
    // The text after the last mark is added even when it is empty, so the result has at least one
    // part and back() is valid: "a/b/" gives "a", "b" and "".
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t at; (at = text.find(mark, begin)) != std::string::npos; begin = at + 1)
        parts.push_back(text.substr(begin, at - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

// A name of one folder level: no separators, no parent steps.
void requirePlainName(const std::string& name, const std::string& url) {
    // Names come from splitting the address at '/', but a version comes from the query, which is
    // not split, so "?../x" would carry a separator here. A NUL is refused because it would end
    // the path early in a system call.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == ".." ||
        name.find('\0') != std::string::npos)
        throw std::invalid_argument("the address " + url + " names no file of the head folder");
}

// Written whole and synced under a temporary name, then renamed over the file.
void writeWhole(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // The temporary file lies in the target's own folder so that the rename stays within one file
    // system, and the process id keeps two processes from writing the same one.
    const fs::path temp = file.parent_path() /
                          ("." + file.filename().string() + ".part-" + std::to_string(::getpid()));
    std::string error;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::error_code renamed;
    // The rename runs only after a full write. Success is therefore both codes being clear: no
    // write error and no rename error.
    if (engine::io::DurableFile::write(temp, data, &error)) fs::rename(temp, file, renamed);
    if (error.empty() && !renamed) {
        // The rename is an entry in the folder, so the folder is synced as well to make the new
        // name last.
        engine::io::DurableFile::syncFolder(file.parent_path());
        return;
    }
    // The clean-up has its own error code, so that the message below still reports the first
    // failure.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw std::runtime_error("cannot write " + file.string() + ": " +
                             (error.empty() ? renamed.message() : error));
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string NetImages::UrlToABName(const std::string& url) {
    const std::string text = url.substr(0, url.find('?'));
    const auto parts = splitAt(text, '/');
    if (parts.size() < 2) return text;
    return parts[parts.size() - 2] + "_" + parts.back();
}

bool NetImages::UrlToFileName(const std::string& url, std::string& ImagePath,
                              std::string& fileName) {
    const size_t query = url.find('?');
    const std::string path = url.substr(0, query);
    const auto parts = splitAt(path, '/');
    if (parts.size() < 2) return false;
    const std::string& last = parts.back();
    const std::string joined = parts[parts.size() - 2] + "_" + last;
    // The split below takes the last four characters as the ending, so a last part of four or
    // fewer has no name in front of it and is handled as if it had no version.
    if (query == std::string::npos || last.size() <= 4) {
        ImagePath.clear();
        fileName = joined;
        return true;
    }
    // The version stops at a second '?': "1.png?5?x" has version "5". Without a second one it runs
    // to the end of the address.
    const size_t end = url.find('?', query + 1);
    const std::string version =
        url.substr(query + 1, end == std::string::npos ? end : end - query - 1);
    ImagePath = joined.substr(0, joined.size() - 4);
    fileName = version + last.substr(last.size() - 4);
    return true;
}

std::string NetImages::headFilePath() {
    return Files::DataPath() + "/head";
}

std::int64_t NetImages::now() {
    // .NET-style ticks: 100 ns since 0001-01-01.
    constexpr std::int64_t kEpochTicks = 621355968000000000;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ticks =
        kEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    // A clock that stands still or is set back still yields a new tick: after 100, a second
    // reading of 100 returns 101.
    lastTick_ = std::max(ticks, lastTick_ + 1);
    return lastTick_;
}

void NetImages::LoadAssetFromNet(const std::string& url, ScriptFunc action, NativeFunc func) {
    LoadAssetFromFile(UrlToABName(url), url, std::move(action), std::move(func), true);
}

void NetImages::LoadAssetFromLocalAndSave(const std::string& url, const std::string& localPath,
                                          ScriptFunc action, NativeFunc func) {
    // The key comes from the web address while the bytes come from the local path, so a later
    // LoadAssetFromNet for that address finds this picture in memory.
    LoadAssetFromFile(UrlToABName(url), localPath, std::move(action), std::move(func), false);
}

// A cached picture is answered before this call returns; otherwise the callbacks are kept until
// the download ends. If the download fails they are dropped without being called, so a caller must
// not count on an answer.
void NetImages::LoadAssetFromFile(const std::string& abName, const std::string& url,
                                  ScriptFunc action, NativeFunc func, bool) {
    if (auto cached = m_netImages.find(abName); cached != m_netImages.end()) {
        cached->second.useTime = now();
        // A handle of its own is taken because a callback may clear the cache, which would remove
        // the entry being read.
        const Texture texture = cached->second.spriteObj;
        // The script callback gets the address here and a null pointer after a download, which is
        // how it tells the two apart.
        if (action) action(texture, &url);
        if (func) func(texture, url);
        return;
    }
    auto pending = m_LoadNetRequests.find(abName);
    if (pending != m_LoadNetRequests.end()) {
        pending->second.push_back({std::move(action), std::move(func), url});
        return;
    }
    // The waiter is registered before the routine starts, so the routine finds it however soon it
    // runs.
    m_LoadNetRequests[abName].push_back({std::move(action), std::move(func), url});
    try {
        start_(OnLoadAssetFromNet(abName, url));
    } catch (const std::exception&) {
        // A list left behind would make later calls for this key join a download that does not
        // exist.
        m_LoadNetRequests.erase(abName);
    }
}

// Both strings are taken by value: the routine goes on after its caller has returned, so
// references could dangle.
engine::Routine NetImages::OnLoadAssetFromNet(std::string abName, std::string url) {
    auto request = engine::WebRequest::get(url);
    request->setKind(engine::WebKind::Picture);
    request->setDownloadHandler(std::make_unique<engine::DownloadHandlerTexture>(abName));
    engine::WebSystem::send(request);
    co_await request;
    const Texture texture =
        request->result() == engine::WebResult::Success
            ? request->downloadHandlerAs<engine::DownloadHandlerTexture>()->texture()
            : Texture();
    // Looked up only after the wait, since the map can change while the request is under way.
    auto waiting = m_LoadNetRequests.find(abName);
    if (!texture) {
        // With the list gone, the next call for this key starts a fresh download.
        if (waiting != m_LoadNetRequests.end()) m_LoadNetRequests.erase(waiting);
        co_return;
    }
    if (waiting == m_LoadNetRequests.end()) co_return;
    // Stored before the callbacks run, so a callback asking for the same picture is answered from
    // memory instead of downloading it again.
    m_netImages[abName] = NetImage{texture, now(), abName};
    // Callbacks may ask for more pictures; the list is taken out first.
    std::vector<LoadNetAssetRequest> requests = std::move(waiting->second);
    m_LoadNetRequests.erase(waiting);
    for (LoadNetAssetRequest& r : requests) {
        // The stored function is emptied before it is called. Each waiter hears the address it
        // asked with, which may differ from the one downloaded when two addresses share a key.
        if (r.sharpFunc) std::exchange(r.sharpFunc, {})(texture, r.url);
        if (r.luaFunc) std::exchange(r.luaFunc, {})(texture, nullptr);
    }
    // Pictures read from other kinds of address, such as "file:", are not copied. The waiters
    // already have their texture, so a failed write is only logged.
    if (startsWith(url, "http")) {
        try {
            saveToLocalFile(url, texture, true);
        } catch (const std::exception& error) {
            engine::log::error("saveToLocalFile {}: {}", url, error.what());
        }
    }
}

void NetImages::LoadAssetFromLocal(const std::string& url, NativeFunc action) {
    // The address and callback are parameters, not captures: the lambda object is gone once this
    // statement ends, while the routine's frame keeps its parameters. This path uses neither the
    // cache nor the waiter lists, and a failed load calls nothing.
    start_([](std::string url, NativeFunc action) -> engine::Routine {
        auto request = engine::WebRequest::get(url);
        request->setKind(engine::WebKind::Picture);
        request->setDownloadHandler(std::make_unique<engine::DownloadHandlerTexture>());
        engine::WebSystem::send(request);
        co_await request;
        if (request->result() != engine::WebResult::Success) co_return;
        const Texture texture =
            request->downloadHandlerAs<engine::DownloadHandlerTexture>()->texture();
        if (texture && action) action(texture, url);
    }(url, std::move(action)));
}

void NetImages::saveToLocalFile(const std::string& url, const Texture& t, bool del) {
    std::string imagePath, fileName;
    // No texture, an address without two parts or a file name of one character ends the call
    // quietly; only a bad name or a failed write throws.
    if (!t || !UrlToFileName(url, imagePath, fileName) || fileName.size() < 2) return;
    // Both names are checked before the disk is touched, because a folder built from imagePath is
    // removed with all its content below.
    requirePlainName(fileName, url);
    if (!imagePath.empty()) requirePlainName(imagePath, url);
    // Encoded before the old folder is removed, so an exception thrown here leaves the earlier
    // copy in place.
    const std::vector<uint8_t> png = t->encodeToPng();
    std::string folder = headFilePath();
    const bool ownFolder = imagePath.size() > 1;
    if (ownFolder) folder += "/" + imagePath;
    // Removing the folder drops earlier versions: "7_1/4.png" goes before "7_1/5.png" is written.
    // Without an own folder the path is the head folder itself, shared by other pictures, so it is
    // never removed here.
    if (del && ownFolder) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Files::MakePathExist(folder);
    writeWhole(fs::path(folder) / fileName, png);
}

// Downloads under way are left alone: their waiters are still answered and their pictures enter
// the emptied cache.
void NetImages::ClearNetHeadData() {
    for (auto& [key, image] : m_netImages)
        if (image.spriteObj) engine::destroy(*image.spriteObj);
    m_netImages.clear();
}

void NetImages::ClearNetHeadDataByUrl(const std::string& url) {
    auto found = m_netImages.find(UrlToABName(url));
    if (found == m_netImages.end()) return;
    if (found->second.spriteObj) engine::destroy(*found->second.spriteObj);
    m_netImages.erase(found);
}

void NetImages::ClearNetHeadDataByNum() {
    // Nothing is dropped up to and including the limit. Above it, the older half goes, rounded
    // down: 61 pictures with a limit of 60 lose 30 and keep 31, which leaves room before the next
    // trim.
    if (static_cast<std::int64_t>(m_netImages.size()) <= _maxNetImage) return;
    std::vector<const NetImage*> byUse;
    for (const auto& [key, image] : m_netImages)
        byUse.push_back(&image);
    std::stable_sort(byUse.begin(), byUse.end(),
                     [](const NetImage* a, const NetImage* b) { return a->useTime < b->useTime; });
    // The keys are copied out first because erasing an entry frees the NetImage that a pointer in
    // byUse refers to. An entry's abName equals its map key, so the find below succeeds.
    std::vector<std::string> dropped;
    for (size_t i = 0; i < byUse.size() / 2; ++i)
        dropped.push_back(byUse[i]->abName);
    for (const std::string& key : dropped) {
        auto found = m_netImages.find(key);
        if (found->second.spriteObj) engine::destroy(*found->second.spriteObj);
        m_netImages.erase(found);
    }
}

void NetImages::SetMaxNetImage(int num) {
    // A smaller number is ignored and the old limit stays. The cache is not trimmed here; that
    // waits for ClearNetHeadDataByNum.
    if (num >= 10) _maxNetImage = num;
}

void NetImages::UpLoadImageToServer(const Texture& image, const std::string& url,
                                    const std::vector<std::pair<std::string, std::string>>& fields,
                                    UploadResult action) {
    // Refusals are answered before the call returns, without a request being sent. A side of
    // exactly 512 is accepted.
    if (!image) {
        if (action) action("", 2);
        return;
    }
    if (image->width() > 512 || image->height() > 512) {
        if (action) action("", 3);
        return;
    }
    start_(upload(image, url, fields, std::move(action)));
}

engine::Routine NetImages::upload(Texture image, std::string url,
                                  std::vector<std::pair<std::string, std::string>> fields,
                                  UploadResult action) {
    engine::WebForm form;
    form.addFile("imageData", image->encodeToPng(), "image.png", "image/png");
    for (auto& [key, value] : fields)
        form.addField(key, value);
    auto request = engine::WebRequest::post(url, std::move(form));
    request->setDownloadHandler(std::make_unique<engine::DownloadHandlerBuffer>());
    engine::WebSystem::send(request);
    co_await request;
    // The callback hears one of two outcomes: code 0 with empty text, or code 1 with the server's
    // answer.
    if (request->result() != engine::WebResult::Success) {
        engine::log::error(request->error());
        if (action) action("", 0);
        co_return;
    }
    if (action) action(request->downloadHandlerAs<engine::DownloadHandlerBuffer>()->text(), 1);
}

}  // namespace city
