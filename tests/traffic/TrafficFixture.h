#pragma once

#include <string>

#include "assembly/GameApp.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "resources/BundleFixture.h"
#include "traffic/NpcManager.h"

namespace city::test {

// The NPC bundle "model/npc/npc" as the demo city has it: a walker and a car
// with four looks each (the car's with a CarLight, a fade and a light part), the
// shared headlight, the NPC template and rescue vehicles of manage type 3,
// a "van" whose looks cannot load, a rescue vehicle of kind 4 that is a text,
// and an NpcManager on a map object with its NPC template loaded. The
// headlight can be left out or made a text instead of a template.
class TrafficFixture : public BundleFixture {
public:
    enum class Headlight { Template, Text, Missing };

protected:

    static constexpr const char* kLightPart =
        R"([{"name": "Beam", "tag": "CarLight", "components": [{"type": "SpriteDrawable"}]}])";

    explicit TrafficFixture(Headlight headlight = Headlight::Template) {
        GameApp::install();
        for (const char* code : {"LU", "LD", "RU", "RD"}) {
            look(std::string("walker_") + code, "",
                 R"([{"name": "night_glow", "active": false}, {"name": "uieffect_dust"}])");
            look(std::string("car_") + code,
                 R"(, {"type": "CarLight", "fields": {"showLight": true}},
                    {"type": "FadeInAndFadeOut"})",
                 kLightPart);
        }
        if (headlight == Headlight::Template) look("carlight");
        if (headlight == Headlight::Text) text("carlight");
        // A "van" has one look that is not an object template and none of the others.
        text("van_LU");
        look("dis_3_lu", "", kLightPart);
        look("dis_3_rd", "", kLightPart);
        text("dis_4_lu");
        writeSource("npcobj.json",
                    R"({"objects": [{"name": "Npc", "components": [{"type": "NpcController"}]}]})");
        assets_ += R"(,{"file": "npcobj.json", "name": "npcobj", "type": "template"})";
        build(R"({"model/npc/npc": [)" + assets_ + "]}");
        initialize();

        map_ = &engine::SceneObject::create("Map");
        map_->placement().setPosition({10, 20, 0});
        manager_ = &map_->addComponent<NpcManager>();
        resources_->LoadPrefab("model/npc/npc", "npcobj",
                               [this](engine::Ref<engine::AssetBundle>,
                                      const LoadedObjects* objects, const std::string&) {
                                   if (objects && !objects->empty())
                                       manager_->NpcObj =
                                           objects->front().as<engine::ObjectTemplate>();
                               });
        settle(6);
        EXPECT_TRUE(manager_->NpcObj);
    }

    // A look template "npc@<name>": a sprite, more components and children.
    void look(const std::string& name, const std::string& components = "",
              const std::string& children = "[]") {
        writeSource(name + ".json", R"({"objects": [{"name": ")" + name +
                                        R"(", "components": [{"type": "SpriteDrawable"})" +
                                        components + R"(], "children": )" + children + "}]}");
        if (!assets_.empty()) assets_ += ",";
        assets_ += R"({"file": ")" + name + R"(.json", "name": "npc@)" + name +
                   R"(", "type": "template"})";
    }

    // A text asset "npc@<name>" where a template is asked for.
    void text(const std::string& name) {
        writeSource(name + ".txt", "a text, not a template");
        assets_ +=
            R"(,{"file": ")" + name + R"(.txt", "name": "npc@)" + name + R"(", "type": "text"})";
    }

    static int queueOf(const engine::SceneObject& object) {
        auto* sprite = object.getComponent<engine::SpriteDrawable>();
        return sprite ? sprite->baseMaterial()->drawOrder() : -1;
    }
    static float alphaOf(const engine::SceneObject& object) {
        auto* sprite = object.getComponent<engine::SpriteDrawable>();
        return sprite ? sprite->baseMaterial()->color().a : -1.0f;
    }
    static engine::SceneObject* child(const engine::SceneObject& parent, const std::string& path) {
        engine::Placement* found = parent.placement().find(path);
        return found ? &found->sceneObject() : nullptr;
    }

    std::string assets_;
    engine::SceneObject* map_ = nullptr;
    NpcManager* manager_ = nullptr;
};

}  // namespace city::test
