/*
 * Builds real asset bundles from small source files, so package tests go through the same loading
 * path as built content. The constructor writes the sources and the plan and then runs the
 * builder; nothing is loaded until a test calls bundle or addMain. A package description names its
 * items by id, and the plan gives the matching assets the same names, so the two have to be
 * changed together.
 */
#pragma once

#include <string>

#include "GuiFixture.h"
#include "SourceTree.h"
#include "engine/assets/build/BundleBuilder.h"

// Two UI packages built with the bundle builder: "Main", a description
// bundle plus a resource bundle (textures bg 8x6 and atlas 8x4 with the
// sprite star, the sound click), and "Extra", one bundle holding both.
class PackageFixture : public GuiFixture {
protected:
    // Tests depend on these details: Row has exactly one child, Panel holds two Rows in its list,
    // and its button carries the title OK. The star is reached both by its bare id and by its full
    // URL.
    static constexpr const char* kMain = R"({"name": "Main", "items": [
        {"id": "bg", "type": "image"},
        {"id": "star", "type": "sprite"},
        {"id": "click", "type": "sound"},
        {"id": "Row", "type": "component", "size": [40, 10], "children": [
            {"kind": "image", "name": "dot", "item": "star", "size": [4, 4]}]},
        {"id": "Panel", "type": "component", "size": [80, 60], "children": [
            {"kind": "image", "name": "bg", "item": "bg", "size": [80, 60], "touchable": false},
            {"kind": "button", "name": "ok", "title": "OK", "icon": "ui://Main/star",
             "titleColor": "#0000ff", "titleSize": 12,
             "position": [10, 40], "size": [30, 12], "sound": "ui://Main/click"},
            {"kind": "loader", "name": "pic", "url": "ui://Main/bg", "position": [50, 5],
             "size": [8, 6]},
            {"kind": "list", "name": "rows", "position": [0, 10], "gap": 2,
             "children": [{"kind": "component", "name": "r1", "item": "Row"},
                          {"kind": "component", "name": "r2", "item": "Row"}]}]}]})";
    static constexpr const char* kExtra = R"({"name": "Extra", "items": [
        {"id": "logo", "type": "image"}]})";

    PackageFixture() {
        tree_.text("main.json", kMain);
        tree_.text("extra.json", kExtra);
        tree_.png("bg.png", 8, 6);
        tree_.png("atlas.png", 8, 4, 200);
        tree_.png("logo.png", 2, 2);
        tree_.file("click.wav", engine::test::toneWav());
        // The star is cut from the right half of the 8 x 4 atlas, with its rectangle given as x,
        // y, width and height. The bundle ui/again repeats the Main description under a second
        // bundle name.
        tree_.plan(R"({
            "ui/main": [{"file": "main.json", "name": "package", "type": "text"}],
            "ui/main_res": [{"file": "bg.png", "name": "bg", "type": "texture"},
                            {"file": "atlas.png", "name": "atlas", "type": "texture"},
                            {"name": "star", "type": "sprite", "texture": "atlas",
                             "rect": [4, 0, 4, 4], "pivot": [0.5, 0.5]},
                            {"file": "click.wav", "name": "click", "type": "audio"}],
            "ui/again": [{"file": "main.json", "name": "package", "type": "text"}],
            "ui/extra": [{"file": "extra.json", "name": "package", "type": "text"},
                         {"file": "logo.png", "name": "logo", "type": "texture"}]})");
        const auto result = engine::BundleBuilder::build(tree_.dir(), tree_.out());
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // build is recorded here and the test body still runs.
        EXPECT_TRUE(result.ok) << result.error;
    }

    engine::Ref<engine::AssetBundle> bundle(const std::string& name) {
        auto b = engine::AssetBundle::loadFromFile((tree_.out() / name).string());
        EXPECT_TRUE(b) << name;
        return b;
    }

    // Takes the description bundle first and the resource bundle second. The package belongs to
    // the shared registry, which the GuiFixture destructor clears, so the reference is good only
    // within the test.
    engine::gui::Package& addMain() {
        return engine::gui::Packages::instance().add(bundle("ui/main"), bundle("ui/main_res"));
    }

    engine::test::SourceTree tree_;
};
