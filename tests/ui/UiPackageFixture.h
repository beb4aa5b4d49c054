#pragma once

#include <string>

#include "GuiFixture.h"
#include "SourceTree.h"
#include "engine/assets/build/BundleBuilder.h"

// A stage of 1136 x 300 with two packages built by the bundle builder:
// "Ext" (the components Card, 185 x 100, Box with a graph "holder" and Stack
// with a background loader 90 wide) and "emoji",
// whose pictures are named by code point (and "CommonResources", the picture coin and a component):
// 1f170 and 1f600 inside the range that shows as pictures, 2764 and 1f6c6 outside it, and one item
// not named by a code point.
class UiPackageFixture : public GuiFixture {
protected:
    static constexpr const char* kExt = R"({"name": "Ext", "items": [
        {"id": "dot", "type": "image"},
        {"id": "Card", "type": "component", "size": [185, 100], "children": [
            {"kind": "image", "name": "face", "item": "dot", "size": [185, 100]}]},
        {"id": "Box", "type": "component", "size": [60, 40], "children": [
            {"kind": "graph", "name": "holder", "size": [60, 40]}]},
        {"id": "Stack", "type": "component", "size": [100, 50], "children": [
            {"kind": "loader", "name": "background", "size": [90, 10]}]}]})";
    static constexpr const char* kEmoji = R"({"name": "emoji", "items": [
        {"id": "1f170", "type": "image", "asset": "dot"},
        {"id": "1f600", "type": "image", "asset": "dot"},
        {"id": "2764", "type": "image", "asset": "dot"},
        {"id": "1f6c6", "type": "image", "asset": "dot"},
        {"id": "smile", "type": "image", "asset": "dot"}]})";
    static constexpr const char* kCommon = R"({"name": "CommonResources", "items": [
        {"id": "coin", "type": "image", "asset": "dot"},
        {"id": "Card", "type": "component", "size": [4, 4]}]})";

    UiPackageFixture() : GuiFixture(1136, 300) {
        tree_.text("ext.json", kExt);
        tree_.text("emoji.json", kEmoji);
        tree_.text("common.json", kCommon);
        tree_.png("dot.png", 4, 4);
        tree_.plan(R"({
            "ui/ext": [{"file": "ext.json", "name": "package", "type": "text"},
                       {"file": "dot.png", "name": "dot", "type": "texture"}],
            "ui/emoji": [{"file": "emoji.json", "name": "package", "type": "text"},
                         {"file": "dot.png", "name": "dot", "type": "texture"}],
            "ui/common": [{"file": "common.json", "name": "package", "type": "text"},
                          {"file": "dot.png", "name": "dot", "type": "texture"}]})");
        const auto result = engine::BundleBuilder::build(tree_.dir(), tree_.out());
        EXPECT_TRUE(result.ok) << result.error;
    }

    void addPackage(const std::string& bundleName) {
        auto bundle = engine::AssetBundle::loadFromFile((tree_.out() / bundleName).string());
        ASSERT_TRUE(bundle) << bundleName;
        engine::gui::Packages::instance().add(bundle);
    }

    // Stage points (y down) to screen points (y up).
    static glm::vec2 screen(glm::vec2 stagePoint) { return {stagePoint.x, 300 - stagePoint.y}; }

    engine::test::SourceTree tree_;
};
