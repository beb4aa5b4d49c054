#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/gui/Image.h"
#include "engine/gui/SharedTexture.h"

namespace engine::gui {

// Shows what a URL names. "ui://package/item" resolves to a package's image
// or sprite at once; any other URL goes to the external load hook, which the
// game sets and which answers later with setExternal() or fail(). A loader in
// error shows the error sign (an "ui://" URL) unless that is hidden.
class Loader : public Element {
public:
    using ExternalLoad = std::function<void(Loader&, const std::string& url)>;
    using ExternalFree = std::function<void(SharedTexture&)>;

    Loader();
    ~Loader() override;

    const std::string& url() const { return url_; }
    // Lets go of what it showed and loads the URL (an empty one shows nothing).
    void setUrl(const std::string& url);

    // The texture it shows, counted while shown; null while nothing is.
    const std::shared_ptr<SharedTexture>& shown() const { return shown_; }
    // The external hook's answer; ignored unless `url` is still the loader's URL.
    void setExternal(const std::string& url, std::shared_ptr<SharedTexture> texture);
    // The same for a part of the texture (a sprite): texels x0, y0, x1, y1.
    void setExternal(const std::string& url, std::shared_ptr<SharedTexture> texture,
                     glm::vec4 texels);
    void fail(const std::string& url);

    bool hasError() const { return error_; }
    bool showErrorSign() const { return showErrorSign_; }
    void setShowErrorSign(bool on);
    bool loading() const { return loading_; }

    glm::vec4 color() const { return color_; }
    void setColor(glm::vec4 color);

    // The game's loading of URLs that are not package items, and its free
    // counterpart, run when the last loader lets such a texture go.
    static void setExternalLoad(ExternalLoad load);
    static void setExternalFree(ExternalFree free);
    // Wraps a texture the external hook made, so its release reaches the free hook.
    static std::shared_ptr<SharedTexture> wrapExternal(Ref<Texture> texture);
    // What a loader in error shows ("ui://package/item"); empty for nothing.
    static void setErrorSignUrl(std::string url);
    static const std::string& errorSignUrl();

    bool paintSource(PaintSource& out) const override;

protected:
    void teardown() override;

private:
    void show(std::shared_ptr<SharedTexture> texture, glm::vec4 texels);
    void letGo();

    std::string url_;
    std::shared_ptr<SharedTexture> shown_;
    glm::vec4 texels_{0.0f};
    glm::vec4 color_{1.0f};
    bool error_ = false;
    bool loading_ = false;
    bool showErrorSign_ = true;
};

}  // namespace engine::gui
