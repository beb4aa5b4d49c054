#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "sea/SeaCell.h"
#include "sea/SeaOpenSet.h"
#include "sea/ShipDir.h"
#include "sea/StopMoveList.h"

namespace city {

// The sea grid on the sea map's root: its size, obstacle cells, stop
// positions, the ship's path search and the random-event objects. Searchable
// cells satisfy -mapWidth < x < mapWidth and -mapHeight < y < mapHeight.
class SeaMapObj : public engine::SwitchableComponent {
public:
    // Half sizes above this are refused: a search visits every open cell.
    static constexpr int32_t kMaxHalfSize = 512;

    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::SceneObject> npc;
    engine::Ref<engine::SceneObject> randomEvent;

    int32_t mapWidth() const { return mapWidth_; }
    int32_t mapHeight() const { return mapHeight_; }
    // Throw std::out_of_range outside 0..kMaxHalfSize.
    void setMapWidth(int32_t halfWidth);
    void setMapHeight(int32_t halfHeight);

    bool AddStopMovePos(int x, int y, const std::string& npcId);
    bool RemoveStopMovePos(const std::string& npcId);
    bool CheckPos(int dirx, int diry, bool clear);
    // Raises "StopNpc" through the map's touch dispatcher; dropped without one.
    void dispaterStopNpc(const std::string& npcId);
    const StopMoveList* stopMoveList() const { return stopsCreated_ ? &stops_ : nullptr; }

    void SetShipDir(int dx, int dy, int tx, int ty);
    ShipDir* ship();

    void AddObstacle(int x, int y);
    void CleareObstacle();
    const std::vector<SeaCell>& obstacle() const { return obstacle_; }
    bool isObstacle(const SeaCell& cell) const { return obstacleCount_.contains(cell); }

    void ClearSearchPath();
    // Searches from `startPos` on emptied tables; true when `endPos` was
    // reached. Throws std::logic_error when the tables still hold a search
    // that reached a cell this one puts in.
    bool AStarSearchPath(const SeaCell& startPos, const SeaCell& endPos);
    std::vector<SeaCell> GetNeighbors(const SeaCell& target) const;
    static int32_t GetHeuristic(const SeaCell& posA, const SeaCell& posB);
    SeaCell GetShortestPos();
    // The predecessor of `key`; throws std::out_of_range for a cell never reached.
    SeaCell GetPathData(const SeaCell& key) const;
    // Cost from the start of a reached cell; -1 for one never reached.
    int32_t costOf(const SeaCell& cell) const;
    const std::vector<SeaCell>& hadSearch() const { return hadSearch_; }
    size_t openCount() const { return search_.size(); }

    void ShowRandomEvent(int index);

    unsigned frameHooks() const override { return 0; }

private:
    struct Reached {
        int32_t cost;
        SeaCell previous;
    };

    void reach(const SeaCell& cell, int32_t cost, int32_t score, const SeaCell& previous);

    int32_t mapWidth_ = 0;
    int32_t mapHeight_ = 0;
    engine::Ref<ShipDir> ship_;
    StopMoveList stops_;
    bool stopsCreated_ = false;
    std::vector<SeaCell> obstacle_;
    std::unordered_map<SeaCell, int32_t, SeaCellHash> obstacleCount_;
    SeaOpenSet search_;
    std::unordered_map<SeaCell, Reached, SeaCellHash> reached_;
    std::vector<SeaCell> hadSearch_;
};

}  // namespace city
