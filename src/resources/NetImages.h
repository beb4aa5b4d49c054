#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"
#include "resources/NetImage.h"

namespace city {

// Pictures named by web address, fetched as textures and shared in a memory
// cache keyed by a short name of the address; trimmed on request, copied as
// PNG files under the "head" folder, and uploaded as PNG in a multipart form.
// Downloads and uploads are routines the owner starts.
class NetImages {
public:
    using Texture = engine::Ref<engine::Texture>;
    using ScriptFunc = LoadNetAssetRequest::ScriptFunc;
    using NativeFunc = LoadNetAssetRequest::NativeFunc;
    using Starter = std::function<void(engine::Routine)>;
    using UploadResult = std::function<void(const std::string& text, int code)>;

    explicit NetImages(Starter start) : start_(std::move(start)) {}

    static std::string UrlToABName(const std::string& url);
    // False (both left as they were) when the address has fewer than two parts.
    static bool UrlToFileName(const std::string& url, std::string& ImagePath,
                              std::string& fileName);

    void LoadAssetFromNet(const std::string& url, ScriptFunc action, NativeFunc func);
    void LoadAssetFromLocalAndSave(const std::string& url, const std::string& localPath,
                                   ScriptFunc action, NativeFunc func);
    void LoadAssetFromFile(const std::string& abName, const std::string& url, ScriptFunc action,
                           NativeFunc func, bool fromNet);
    void LoadAssetFromLocal(const std::string& url, NativeFunc action);

    // Throws std::runtime_error when the file cannot be written, and
    // std::invalid_argument when the address names a place outside the folder.
    void saveToLocalFile(const std::string& url, const Texture& t, bool del);

    void ClearNetHeadData();
    void ClearNetHeadDataByUrl(const std::string& url);
    void ClearNetHeadDataByNum();
    void SetMaxNetImage(int num);
    int maxNetImage() const { return _maxNetImage; }

    // Codes: 0 failed, 1 uploaded (the text is the answer), 2 no image, 3 larger than 512 x 512.
    void UpLoadImageToServer(const Texture& image, const std::string& url,
                             const std::vector<std::pair<std::string, std::string>>& fields,
                             UploadResult action);
    static std::string UpLoadLocalImage() { return {}; }

    static std::string headFilePath();
    const std::map<std::string, NetImage>& netImages() const { return m_netImages; }
    const std::map<std::string, std::vector<LoadNetAssetRequest>>& loadNetRequests() const {
        return m_LoadNetRequests;
    }

private:
    engine::Routine OnLoadAssetFromNet(std::string abName, std::string url);
    engine::Routine upload(Texture image, std::string url,
                           std::vector<std::pair<std::string, std::string>> fields,
                           UploadResult action);
    // Strictly increasing, so pictures used one after another never tie.
    std::int64_t now();

    Starter start_;
    std::map<std::string, NetImage> m_netImages;
    std::map<std::string, std::vector<LoadNetAssetRequest>> m_LoadNetRequests;
    std::int32_t _maxNetImage = 60;
    std::int64_t lastTick_ = 0;
};

}  // namespace city
