/*
 * Holds the sea grid and searches it for the ship's path. AStarSearchPath takes cells from the
 * open set, and reach records new ones in three tables that must stay in step: reached_ for cost
 * and predecessor, search_ for cells still to expand, hadSearch_ for the order of reaching.
 * Callers run ClearSearchPath, then the search, then walk back from the end with GetPathData. Stop
 * positions and obstacles are kept apart from these tables, and GetNeighbors reads the obstacles.
 */
#include "sea/SeaMapObj.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/scene/Placement.h"
#include "script/LuaTouchDispatcher.h"

namespace city {
namespace {

int32_t checkedHalfSize(int32_t value, const char* name) {
    if (value < 0 || value > SeaMapObj::kMaxHalfSize)
        throw std::out_of_range(std::string(name) + " " + std::to_string(value) +
                                " is outside 0.." + std::to_string(SeaMapObj::kMaxHalfSize));
    return value;
}

}  // namespace

void SeaMapObj::setMapWidth(int32_t halfWidth) {
    // The check throws before the assignment, so a refused value leaves the old size in place.
    mapWidth_ = checkedHalfSize(halfWidth, "mapWidth");
}

void SeaMapObj::setMapHeight(int32_t halfHeight) {
    mapHeight_ = checkedHalfSize(halfHeight, "mapHeight");
}

bool SeaMapObj::AddStopMovePos(int x, int y, const std::string& npcId) {
    // Set even if the add is refused; from here on stopMoveList() returns the list instead of
    // null.
    stopsCreated_ = true;
    return stops_.add(npcId, SeaCell{x, y});
}

bool SeaMapObj::RemoveStopMovePos(const std::string& npcId) {
    if (!stopsCreated_) return false;
    stops_.remove(npcId);
    // True means that a list exists, not that npcId was in it.
    return true;
}

bool SeaMapObj::CheckPos(int dirx, int diry, bool clear) {
    if (!stopsCreated_) return false;
    const std::optional<std::string> npcId = stops_.firstAt(SeaCell{dirx, diry});
    if (!npcId) return false;
    // The stop goes before scripts are told, so a handler that calls back in finds it already
    // removed. npcId is a copy and outlives the entry.
    if (clear) stops_.remove(*npcId);
    dispaterStopNpc(*npcId);
    return true;
}

void SeaMapObj::dispaterStopNpc(const std::string& npcId) {
    if (LuaTouchDispatcher* dispatcher = LuaTouchDispatcher::GetTouchDispacher())
        dispatcher->dispaterStopNpc(npcId);
}

ShipDir* SeaMapObj::ship() {
    // Looked up once and kept, so a later change of player is not noticed while ship_ is still
    // set.
    if (!ship_ && player) ship_ = engine::Ref<ShipDir>(player->getComponent<ShipDir>());
    return ship_.get();
}

void SeaMapObj::SetShipDir(int dx, int dy, int tx, int ty) {
    if (ShipDir* dir = ship()) dir->SetShipDir(dx, dy, tx, ty);
}

void SeaMapObj::AddObstacle(int x, int y) {
    const SeaCell cell{x, y};
    obstacle_.push_back(cell);
    // obstacle_ keeps repeated cells, while this map lets isObstacle answer without scanning the
    // list.
    ++obstacleCount_[cell];
}

void SeaMapObj::CleareObstacle() {
    obstacle_.clear();
    obstacleCount_.clear();
}

void SeaMapObj::ClearSearchPath() {
    search_.clear();
    reached_.clear();
    hadSearch_.clear();
}

void SeaMapObj::reach(const SeaCell& cell, int32_t cost, int32_t score, const SeaCell& previous) {
    // Thrown before search_ and hadSearch_ are touched, so a refused cell leaves all three tables
    // as they were.
    if (!reached_.emplace(cell, Reached{cost, previous}).second)
        throw std::logic_error("the search tables already hold cell " + describeCell(cell) +
                               "; clear them before searching again");
    search_.insert(cell, score);
    hadSearch_.push_back(cell);
}

bool SeaMapObj::AStarSearchPath(const SeaCell& startPos, const SeaCell& endPos) {
    // The start is its own predecessor, so a walk back must stop there by itself.
    reach(startPos, 0, GetHeuristic(startPos, endPos), startPos);
    while (!search_.empty()) {
        const SeaCell current = search_.takeShortest();
        if (current == endPos) break;
        const int32_t nextCost = reached_.at(current).cost + 1;
        for (const SeaCell& next : GetNeighbors(current)) {
            // A cell keeps the first cost and predecessor it gets, even if another route to it
            // turns up later.
            if (reached_.contains(next)) continue;
            // From (0, 0) to (3, 2), neighbour (1, 1) scores 1 + 3 = 4 and (1, 0) scores 1 + 4 =
            // 5. The heuristic may already be the int32 maximum, so the sum is made in 64 bits and
            // then capped.
            const int64_t score = int64_t{nextCost} + GetHeuristic(next, endPos);
            reach(
                next, nextCost,
                static_cast<int32_t>(std::min<int64_t>(score, std::numeric_limits<int32_t>::max())),
                current);
        }
    }
    // False once the open set runs dry, as when endPos is an obstacle or off the grid; true at
    // once when it equals startPos.
    return reached_.contains(endPos);
}

std::vector<SeaCell> SeaMapObj::GetNeighbors(const SeaCell& target) const {
    // 64-bit sums: a target at the ends of the int range must not wrap.
    const int64_t x = target.x, y = target.y;
    // The limits are strict: with mapWidth 3, x runs over -2..2, so border cells are never offered
    // as neighbours.
    const bool up = y + 1 < mapHeight_, down = y - 1 > -int64_t{mapHeight_};
    const bool left = x - 1 > -int64_t{mapWidth_}, right = x + 1 < mapWidth_;
    std::vector<SeaCell> neighbors;
    neighbors.reserve(8);
    auto add = [&](bool inRange, int dx, int dy) {
        if (!inRange) return;
        const SeaCell cell{static_cast<int>(x + dx), static_cast<int>(y + dy)};
        // Only the cell itself is tested, so a diagonal step may pass between two obstacles.
        if (!isObstacle(cell)) neighbors.push_back(cell);
    };
    add(up, 0, 1);
    add(up && left, -1, 1);
    add(up && right, 1, 1);
    add(right, 1, 0);
    add(left, -1, 0);
    add(down, 0, -1);
    add(down && left, -1, -1);
    add(down && right, 1, -1);
    return neighbors;
}

int32_t SeaMapObj::GetHeuristic(const SeaCell& posA, const SeaCell& posB) {
    const int64_t distance =
        std::llabs(int64_t{posA.x} - posB.x) + std::llabs(int64_t{posA.y} - posB.y);
    return distance > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(distance);
}

SeaCell SeaMapObj::GetShortestPos() {
    return search_.takeShortest();
}

SeaCell SeaMapObj::GetPathData(const SeaCell& key) const {
    auto found = reached_.find(key);
    if (found == reached_.end())
        throw std::out_of_range("the last search never reached cell " + describeCell(key));
    return found->second.previous;
}

int32_t SeaMapObj::costOf(const SeaCell& cell) const {
    auto found = reached_.find(cell);
    return found == reached_.end() ? -1 : found->second.cost;
}

void SeaMapObj::ShowRandomEvent(int index) {
    engine::SceneObject* events = randomEvent.get();
    engine::SceneObject* ship = player.get();
    if (!events || !ship) return;
    const glm::vec3 shipPosition = ship->placement().localPosition();
    int position = 0;
    for (const auto& child : events->children()) {
        // An index that matches no child, such as -1, switches all of them off.
        const bool chosen = position++ == index;
        if (chosen) child->placement().setLocalPosition(shipPosition);
        child->setActive(chosen);
    }
}

}  // namespace city
