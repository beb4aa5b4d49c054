#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/build/BundleBuilder.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "resources/ResourceManager.h"

namespace city::test {

namespace fs = std::filesystem;

// A package directory (bundles built by the bundle builder into its
// StreamingAssets folder) and a writable data directory, on a fresh runtime
// with the asset layer and a resource manager on the manager host.
class BundleFixture : public ::testing::Test {
protected:
    BundleFixture() {
        engine::log::setConsole(false);
        AppFacade::reset();
        std::random_device random;
        root_ = fs::temp_directory_path() / ("city-bundles-" + std::to_string(random()));
        fs::create_directories(sources());
        fs::create_directories(data());
        runtime_.host().setPackageFolder(root_ / "package");
        runtime_.host().setDataDirectory(data());
        host_ = &engine::SceneObject::create("GameManager");
        resources_ = &host_->addComponent<ResourceManager>();
        AppFacade::instance().addManager(ManagerName::Resource, *resources_);
    }
    ~BundleFixture() override {
        runtime_.scene().clear();
        AppFacade::reset();
        std::error_code error;
        fs::remove_all(root_, error);
    }

    fs::path sources() const { return root_ / "src"; }
    fs::path data() const { return root_ / "data"; }
    fs::path streamingAssets() const { return root_ / "package" / "StreamingAssets"; }

    void writeSource(const std::string& file, const std::string& text) const {
        writeFile(sources() / file, text);
    }
    static void writeFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Builds bundles.json's "bundles" object into `out` (the package by default).
    void build(const std::string& bundles, fs::path out = {}) const {
        writeSource("bundles.json", "{\"bundles\": " + bundles + "}");
        const auto result =
            engine::BundleBuilder::build(sources(), out.empty() ? streamingAssets() : out);
        ASSERT_TRUE(result.ok) << result.error;
    }
    // An object template holding one object of that name.
    void writeTemplate(const std::string& file, const std::string& objectName) const {
        writeSource(file, R"({"objects": [{"name": ")" + objectName + R"("}]})");
    }

    // A load callback that notes "tag:<its first object's name>" in calls_
    // ("tag:none" without objects, "tag:failed" without a bundle).
    LoadCallback record(std::string tag) {
        return [this, tag](engine::Ref<engine::AssetBundle> bundle, const LoadedObjects* objects,
                           const std::string&) {
            std::string first = "none";
            if (objects && !objects->empty() && objects->front()) first = objects->front()->name();
            calls_.push_back(tag + ":" + (bundle ? first : "failed"));
        };
    }

    // Lets the loading thread finish, then runs frames of `seconds` each.
    void settle(int frames = 1, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            assets_.waitForLoads();
            runtime_.step(seconds);
        }
    }
    // Loads the manifest and waits for it.
    void initialize() {
        bool done = false;
        resources_->Initialize("StreamingAssets", [&done] { done = true; });
        for (int i = 0; i < 20 && !done; ++i)
            settle();
        ASSERT_TRUE(done);
        ASSERT_TRUE(resources_->assetBundleManifest());
    }
    int countOf(const std::string& path) const {
        auto found = resources_->loadedBundles().find(path);
        return found == resources_->loadedBundles().end() ? -100 : found->second.m_ReferencedCount;
    }
    bool isLoaded(const std::string& path) const {
        return resources_->loadedBundles().count(path) > 0;
    }

    fs::path root_;
    engine::Runtime runtime_;
    engine::AssetSystem assets_{runtime_};
    engine::SceneObject* host_ = nullptr;
    ResourceManager* resources_ = nullptr;
    std::vector<std::string> calls_;  // what record() noted
};

}  // namespace city::test
