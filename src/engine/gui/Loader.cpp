/*
 * Puts the texture a URL names on screen and counts its use through SharedTexture. setUrl() is the
 * way in: it drops the old texture, then either resolves a package item on the spot or hands the
 * URL to the load hook and waits in the loading state. An answer through setExternal() or fail()
 * counts only in that state and for the current URL. The hooks and the error sign are shared by
 * all loaders.
 */
#include "engine/gui/Loader.h"

#include "engine/gui/Packages.h"

namespace engine::gui {
namespace {

// The game's hooks for URLs that are not package items.
struct ExternalHooks {
    Loader::ExternalLoad load;
    Loader::ExternalFree free;
    std::string errorSign;

    static ExternalHooks& instance() {
        static ExternalHooks hooks;
        return hooks;
    }
};

}  // namespace

Loader::Loader() = default;

Loader::~Loader() {
    letGo();
}

void Loader::setExternalLoad(ExternalLoad load) {
    ExternalHooks::instance().load = std::move(load);
}

void Loader::setExternalFree(ExternalFree free) {
    ExternalHooks::instance().free = std::move(free);
}

std::shared_ptr<SharedTexture> Loader::wrapExternal(Ref<Texture> texture) {
    // The free hook is looked up when this callback runs, not when the texture is wrapped, so a
    // hook set later still applies.
    return std::make_shared<SharedTexture>(std::move(texture), [](SharedTexture& t) {
        if (ExternalHooks::instance().free) ExternalHooks::instance().free(t);
    });
}

void Loader::setErrorSignUrl(std::string url) {
    ExternalHooks::instance().errorSign = std::move(url);
}

const std::string& Loader::errorSignUrl() {
    return ExternalHooks::instance().errorSign;
}

void Loader::setUrl(const std::string& url) {
    // The same URL again does nothing while it is loading or shown, but after an error it starts a
    // new attempt.
    if (url == url_ && !error_) return;
    letGo();
    url_ = url;
    error_ = false;
    loading_ = false;
    changed();
    if (url_.empty()) return;
    if (Packages::parseUrl(url_)) {
        glm::vec4 texels;
        if (auto texture = Packages::instance().itemTexture(url_, texels))
            show(std::move(texture), texels);
        else
            error_ = true;
        return;
    }
    if (!ExternalHooks::instance().load) {
        error_ = true;
        return;
    }
    // Set before the call, because a hook may answer at once and setExternal() drops answers while
    // this is false.
    loading_ = true;
    // A copy: the hook may set another hook while it runs.
    ExternalLoad load = ExternalHooks::instance().load;
    load(*this, url_);
}

void Loader::setExternal(const std::string& url, std::shared_ptr<SharedTexture> texture) {
    glm::vec4 whole{0.0f};
    if (texture && texture->texture()) {
        const Texture& t = *texture->texture();
        whole = {0.0f, 0.0f, static_cast<float>(t.width()), static_cast<float>(t.height())};
    }
    setExternal(url, std::move(texture), whole);
}

void Loader::setExternal(const std::string& url, std::shared_ptr<SharedTexture> texture,
                         glm::vec4 texels) {
    // After setUrl("a") and setUrl("b"), a late answer for "a" stops here, and so does a second
    // answer for "b".
    if (url != url_ || !loading_) {
        // Nobody shows it: a counted texture still reaches its free hook.
        if (texture && texture->references() == 0) {
            texture->retain();
            texture->release();
        }
        return;
    }
    loading_ = false;
    if (!texture || !texture->texture()) {
        error_ = true;
        changed();
        return;
    }
    show(std::move(texture), texels);
}

void Loader::fail(const std::string& url) {
    if (url != url_ || !loading_) return;
    loading_ = false;
    error_ = true;
    changed();
}

void Loader::setShowErrorSign(bool on) {
    showErrorSign_ = on;
    changed();
}

void Loader::setColor(glm::vec4 color) {
    color_ = color;
    changed();
}

// Expects nothing to be shown: both callers get here only after letGo() has run, otherwise the old
// texture would keep its count.
void Loader::show(std::shared_ptr<SharedTexture> texture, glm::vec4 texels) {
    texture->retain();
    shown_ = std::move(texture);
    texels_ = texels;
    changed();
}

void Loader::letGo() {
    if (!shown_) return;
    // Emptied before the release, so a free hook that looks at this loader finds nothing shown.
    std::shared_ptr<SharedTexture> old = std::move(shown_);
    shown_.reset();
    old->release();
}

void Loader::teardown() {
    letGo();
    Element::teardown();
}

bool Loader::paintSource(PaintSource& out) const {
    if (shown_ && shown_->texture()) {
        out = {shown_->texture().get(), texels_, color_, BlendMode::Normal};
        return true;
    }
    if (!error_ || !showErrorSign_ || errorSignUrl().empty()) return false;
    glm::vec4 texels;
    // Looked up at each call and not retained, so a changed sign URL needs no update of the
    // loaders.
    auto sign = Packages::instance().itemTexture(errorSignUrl(), texels);
    if (!sign || !sign->texture()) return false;
    out = {sign->texture().get(), texels, color_, BlendMode::Normal};
    return true;
}

}  // namespace engine::gui
