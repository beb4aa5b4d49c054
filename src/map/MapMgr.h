#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "map/MapConfig.h"

namespace engine {
class Component;
}

namespace city {

class CameraForMap;
class SeaMapObj;

// Owns the playing field on show (a city map, the sea map or the racing
// track) as its child, switches the three camera rigs, opens each field
// with its camera set up and tells scripts when it is ready. It relays day
// and night, flags and the home building to every map object below it, and
// the sea operations to the sea map on show.
//
// The sea camera, its fog and the racing track and camera are found by
// their registered type names and reached through their registered fields
// and methods; a missing one is skipped.
class MapMgr : public engine::SwitchableComponent {
public:
    using MapConfig = city::MapConfig;
    // Field kinds, as "OnSetMapFinished" reports them.
    enum MapType : int32_t { kCityMap = 0, kSeaMap = 1, kRacingMap = 2 };
    static constexpr float kOpeningZoom = 2.0f;
    static constexpr float kOpeningSeconds = 1.5f;
    static constexpr const char* kSeaCameraType = "CameraForSea";
    static constexpr const char* kFogType = "FogOfWar";
    static constexpr const char* kTrackType = "TrackMgr";
    static constexpr const char* kRacingCameraType = "CameraForRacing";
    static constexpr const char* kSeaNpcType = "SeaNpcObj";

    // The map manager that woke last; null once it is gone.
    static MapMgr* inst();

    engine::Ref<engine::SceneObject> mapCamera;
    engine::Ref<engine::SceneObject> seaCamera;
    engine::Ref<engine::SceneObject> racingCamera;
    int32_t nowMapIndex = -1;
    MapConfig nowMapConfig;
    int32_t dayorNight = 0;

    // Height comes before width.
    void SetNowMap(int mapId, float mapHeight, float mapWidth, const std::string& url,
                   float minScale, float maxScale, float minScaleExtremity, float maxScaleExtremity,
                   float defaultScale);
    void LoadSeaMap(const std::string& url, int moveSpeed);
    void LoadRacingMap(const std::string& url1, const std::string& url2);
    // The racing rig's camera component, or null.
    engine::Component* SetRacingMapCamera();
    void DispaterOnSetMapFinished(int mapType);

    // 1 is night; any other value is day.
    void SetMapToNight(int value);
    void SetFlag(const std::string& url);
    void SetFlagPole(const std::string& url);
    void SetHomeBuilding(const std::string& url);

    bool AddNpcObjToMap(float x, float y, const std::string& url, const std::string& keyId,
                        const std::string& name, bool hasOpen);
    bool DelNpcObjToMap(const std::string& keyId);
    bool ChangeNpcObjToMap(const std::string& keyId, bool hasOpen);
    bool AddStopMovePos(int x, int y, const std::string& npcId);
    bool RemoveStopMovePos(const std::string& npcId);
    void AddMarkPos(int x, int y);
    void CleareObstacle();
    void ShowRandomEvent(int index);

    // The first sea map below, active ones only.
    SeaMapObj* seaMap() const;

    void awake() override;
    unsigned frameHooks() const override { return 0; }

private:
    using Loaded = std::function<void(engine::Ref<engine::Object>)>;

    void RemoveLastMap();
    void LoadNowMap();
    void SetMapCamera();
    void SetSeaMapCamera(SeaMapObj& seaMap, int moveSpeed);
    // Turns the rig of `kind` on and the two others off.
    void switchRigs(MapType kind);
    // A template instance placed below this object; null for anything else.
    engine::SceneObject* place(const engine::Ref<engine::Object>& loaded);
    void applyNight(engine::SceneObject& field) const;
    // Loads through the resource manager; without one the load fails at once.
    void load(const std::string& url, Loaded then);
    engine::Component* seaNpc(const std::string& keyId) const;
};

}  // namespace city
