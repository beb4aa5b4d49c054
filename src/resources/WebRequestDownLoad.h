#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace city {

// Downloads one large file into local storage, resuming from the part already
// on disk: asks the server for the size, requests only the missing range and
// appends it frame by frame. Results given to the callback: 0 transfer error,
// 1 complete, 2 stopped (isStop), 3 ended without the file being complete; a
// stop or error is followed by the final 3 (or 1).
class WebRequestDownLoad : public engine::Component {
public:
    using Callback = std::function<void(int)>;

    ~WebRequestDownLoad() override;

    void DownLoad(const std::string& url, const std::string& filePath, Callback callBack);
    std::string GetfileLength() const { return std::to_string(fileLength); }

    float progress = 0.0f;
    bool isDone = false;
    bool isStop = false;
    std::int64_t fileLength = 0;

    unsigned frameHooks() const override { return 0; }

protected:
    void onDestroy() override;

private:
    engine::Routine DownloadFile(std::string url, std::string filePath, Callback callBack);
    // Opens (creating) the file without cutting it; false with `error` set.
    bool openFile(const std::string& filePath, std::string& error);
    void closeFile();

    int fileStream = -1;
};

}  // namespace city
