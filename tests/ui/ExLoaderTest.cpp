/*
 * Loads pictures by url into GUI loaders, once through ExLoader::install() and once through an
 * external-load hook set by hand. The first way throws out of setUrl; the second either shows the
 * picture or marks the loader as failed and logs an error.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UiPackageFixture.h"
#include "engine/gui/Loader.h"
#include "engine/gui/SharedTexture.h"
#include "engine/scene/Log.h"
#include "ui/ExLoader.h"

namespace city {
namespace {

using engine::gui::Loader;

class ExLoaders : public UiPackageFixture {
protected:
    ExLoaders() { addPackage("ui/common"); }
};

TEST_F(ExLoaders, InBundleModeALoadRaisesToWhoeverSetTheUrl) {
    ExLoader::install();
    auto& loader = make<Loader>("pic", {0, 0}, {4, 4});
    EXPECT_THROW(loader.setUrl("coin"), std::logic_error);
    EXPECT_EQ(loader.shown(), nullptr);
}

TEST_F(ExLoaders, OtherwisePicturesComeFromTheCommonPackage) {
    struct Case {
        const char* url;
        bool shown;
        bool failed;
    };
    const std::vector<Case> cases{
        {"coin", true, false}, {"missing", false, true}, {"Card", false, true}};
    // The hook passes false as the last argument, which selects the path that answers from the
    // package added by the fixture instead of throwing.
    engine::gui::Loader::setExternalLoad(
        [](Loader& loader, const std::string& url) { ExLoader::loadExternal(loader, url, false); });
    for (const Case& c : cases) {
        // A fresh capture for each case keeps an earlier failure's entry out of this one.
        engine::log::ScopedCapture log;
        auto& loader = make<Loader>("pic", {0, 0}, {4, 4});
        loader.setUrl(c.url);
        EXPECT_EQ(loader.shown() != nullptr, c.shown) << c.url;
        EXPECT_EQ(loader.hasError(), c.failed) << c.url;
        const std::string message = std::string("load ") + c.url + " failed: no find texture";
        bool logged = false;
        for (const auto& entry : log->entries())
            logged |= entry.level == engine::log::Level::Error && entry.text == message;
        // Checked both ways: "coin" must not log the message, the other two must.
        EXPECT_EQ(logged, c.failed) << c.url;
    }
}

}  // namespace
}  // namespace city
