// The script surface of the sea map. Cells travel as Vector2 with whole
// coordinates; fields come from the type registry.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"
#include "engine/physics/PolygonCollider.h"
#include "sea/CameraForSea.h"
#include "sea/FogOfWar.h"
#include "sea/SeaBindings.h"
#include "sea/SeaMapObj.h"
#include "sea/SeaNpcObj.h"
#include "sea/SeaTypes.h"
#include "sea/ShipDir.h"

namespace city {
namespace {

// Floats hold whole numbers exactly up to here.
constexpr float kMaxCellCoordinate = 16777216.0f;

// Turns a script vector into a cell, or throws with `name` in the message so the script sees which
// argument was wrong. (3, -2) becomes the cell (3, -2), while (3.5, 0) throws because 3.5 differs
// from its floor of 3. Nothing is rounded: a fractional coordinate is an error, not the nearest
// cell.
SeaCell cellOf(const glm::vec2& v, const char* name) {
    // Both coordinates are tested before either is converted. The range limit also keeps the casts
    // below defined, since converting a float that does not fit an int is undefined behaviour.
    for (float c : {v.x, v.y})
        if (!std::isfinite(c) || c != std::floor(c) || std::fabs(c) > kMaxCellCoordinate)
            throw std::invalid_argument(std::string(name) +
                                        " needs whole coordinates within +-16777216");
    return SeaCell{static_cast<int>(v.x), static_cast<int>(v.y)};
}

// The way back to scripts. It does no range check: a coordinate beyond 16777216 in size may be
// rounded, as 16777217 would arrive as 16777216.
glm::vec2 vectorOf(const SeaCell& cell) {
    return glm::vec2(static_cast<float>(cell.x), static_cast<float>(cell.y));
}

// Binds the sea grid. registeredFields relies on the type registry, so the registration must have
// run before this, and the describe calls then add help text to names registered there. Methods
// whose parameters are plain numbers, strings or flags are bound directly; those that deal in
// cells go through lambdas that convert with cellOf and vectorOf.
void bindSeaMap(engine::lua::ClassRegistry& classes) {
    classes.define<SeaMapObj>("SeaMapObj")
        .doc("The sea grid: size, obstacle cells, stop positions, path search and random events.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("player", "The player's ship, carrying a ShipDir.")
        .describe("npc", "The container of the NPC markers.")
        .describe("randomEvent", "The container of the random-event objects.")
        .describe("mapWidth", "Half the grid's width in cells (0 to 512).")
        .describe("mapHeight", "Half the grid's height in cells (0 to 512).")
        .property("ship", [](SeaMapObj& s) { return s.ship(); })
        .doc("The ship's ShipDir, or nil without a ship.")
        .method("AddStopMovePos", &SeaMapObj::AddStopMovePos)
        .doc("Adds a stop position for an NPC; false when the NPC already has one.",
             {"x", "y", "npcId"})
        .method("RemoveStopMovePos", &SeaMapObj::RemoveStopMovePos)
        .doc("Removes an NPC's stop position; false only before any was added.", {"npcId"})
        .method("CheckPos", &SeaMapObj::CheckPos)
        .doc(
            "True when a stop position lies on the cell; raises \"StopNpc\" with its NPC and, "
            "when clear is true, consumes it.",
            {"dirx", "diry", "clear"})
        .method("dispaterStopNpc", &SeaMapObj::dispaterStopNpc)
        .doc("Raises \"StopNpc\" with the NPC id.", {"npcId"})
        .method("SetShipDir", &SeaMapObj::SetShipDir)
        .doc("Turns the ship's image for a step from one cell to another.",
             {"dx", "dy", "tx", "ty"})
        .method("AddObstacle", &SeaMapObj::AddObstacle)
        .doc("Blocks a cell; the same cell may be added more than once.", {"x", "y"})
        .method("CleareObstacle", &SeaMapObj::CleareObstacle)
        .doc("Unblocks every cell.")
        .property("obstacleCount", [](const SeaMapObj& s) { return s.obstacle().size(); })
        .doc("How many obstacle entries there are, duplicates counted.")
        .method("ClearSearchPath", &SeaMapObj::ClearSearchPath)
        .doc("Empties the search tables; call before each search.")
        .method("AStarSearchPath",
                [](SeaMapObj& s, const glm::vec2& start, const glm::vec2& end) {
                    // Both arguments are converted before the search is entered, so a bad
                    // coordinate throws without touching the search tables.
                    return s.AStarSearchPath(cellOf(start, "startPos"), cellOf(end, "endPos"));
                })
        .doc("Searches a path between two cells on cleared tables; true when the end was reached.",
             {"startPos", "endPos"})
        .method("GetNeighbors",
                [](const SeaMapObj& s, const glm::vec2& target) {
                    std::vector<glm::vec2> out;
                    // The order of the neighbours is kept, as scripts are promised the search
                    // order.
                    for (const SeaCell& cell : s.GetNeighbors(cellOf(target, "target")))
                        out.push_back(vectorOf(cell));
                    return out;
                })
        .doc("The open searchable cells around a cell, in search order.", {"target"})
        .method("GetHeuristic",
                [](const SeaMapObj&, const glm::vec2& a, const glm::vec2& b) {
                    // The distance is a static function; the unused object parameter is there so
                    // that scripts can call it as a method.
                    return SeaMapObj::GetHeuristic(cellOf(a, "posA"), cellOf(b, "posB"));
                })
        .doc("The city-block distance between two cells.", {"posA", "posB"})
        .method("GetShortestPos", [](SeaMapObj& s) { return vectorOf(s.GetShortestPos()); })
        .doc("Takes the cheapest cell out of the open set; (0, 0) when it is empty.")
        .method("GetPathData",
                [](const SeaMapObj& s, const glm::vec2& key) {
                    // The key is checked by cellOf first, so a fractional key fails with its own
                    // message before the lookup is made.
                    return vectorOf(s.GetPathData(cellOf(key, "key")));
                })
        .doc("The cell the last search reached a cell from; an error for a cell never reached.",
             {"key"})
        .method("ShowRandomEvent", &SeaMapObj::ShowRandomEvent)
        .doc("Shows the random event at an index at the ship and hides the others.", {"index"});
}

// Binds the ship's images. The order given for shipEffect must match the table in
// ShipDir::directionIndex: a step with signs (1, 1) reads row 2, column 2, which is 3, the
// right-up image. SetShipDir does nothing but log unless the list holds exactly eight entries,
// whereas SetShipEffect works on a list of any length.
void bindShipDir(engine::lua::ClassRegistry& classes) {
    classes.define<ShipDir>("ShipDir")
        .doc("Shows one of the ship's eight images by its direction of travel.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("shipEffect",
                  "The eight images: left, left-up, up, right-up, right, right-down, down, "
                  "left-down.")
        .method("SetShipDir", &ShipDir::SetShipDir)
        .doc("Shows the image for a step from the current cell to the target.",
             {"curx", "cury", "targetx", "targety"})
        .method("SetShipEffect", &ShipDir::SetShipEffect)
        .doc("Hides every image and shows the one at an index (none outside the list).", {"index"});
}

// Binds the NPC marker. Scripts can write npcId and _hasOpne as plain fields too, but writing
// _hasOpne only changes the flag; setNpcOpen is the call that goes with the looks. GetNpcId is
// wrapped in a lambda whose deduced return type is a plain string, so a copy is handed over
// instead of a reference into the marker.
void bindSeaNpc(engine::lua::ClassRegistry& classes) {
    classes.define<SeaNpcObj>("SeaNpcObj")
        .doc("An NPC marker on the sea: id, closed and open looks, name label and tap area.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("notOpenState", "The look shown while the marker is closed.")
        .describe("hasOpenState", "The look shown while the marker is open.")
        .describe("npcId", "The NPC this marker stands for.")
        .describe("npcCollider", "The box that takes taps; the marker's own, found on first use.")
        .describe("checkPoint", "The last world point tested by CheckPos.")
        .describe("_hasOpne", "Whether the marker is open.")
        .method("SetNpcId", &SeaNpcObj::SetNpcId)
        .doc("Sets the NPC id.", {"id"})
        .method("GetNpcId", [](const SeaNpcObj& n) { return n.GetNpcId(); })
        .doc("The NPC id.")
        .method("setNpcOpen", &SeaNpcObj::setNpcOpen)
        .doc("Opens or closes the marker, showing the matching look.", {"value"})
        .method("hasOpne", &SeaNpcObj::hasOpne)
        .doc("Whether the marker is open.")
        .method("CheckPos", &SeaNpcObj::CheckPos)
        .doc("Whether a world point lies in the marker's box; false without one.", {"x", "y"})
        .method("getComponent", [](SeaNpcObj& n) { return n.getComponent(); })
        .doc("The root of the label's world panel, or nil without one.")
        .method("SetNpcName", &SeaNpcObj::SetNpcName)
        .doc("Shows a name in the label's \"title\" child when that is a text field.", {"name"});
}

// Binds the sea camera. Its settings come from the type registry, while the path and the two
// search ends are bound here with getters alone, because they hold cells and have to be converted
// to vectors. The static helpers getintPos and isObstacle are wrapped in lambdas that ignore the
// camera, and TapAt lets a script drive the same tap handling with a world point.
void bindCameraForSea(engine::lua::ClassRegistry& classes) {
    classes.define<CameraForSea>("CameraForSea")
        .doc(
            "The sea camera: taps send the ship on voyages or report NPC markers; it follows "
            "the ship inside the map.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("seaMapObj", "The sea map on show.")
        .describe("movementSpeed", "The ship's speed in world units per second.")
        .describe("showMark", "Whether the wall shapes become obstacle cells at start.")
        .describe("walls", "The container of the wall shapes (polygon and box colliders).")
        .describe("_targetPosition", "The point the ship sails to now.")
        .property("movePathList",
                  [](const CameraForSea& c) {
                      // The list is built anew on each read, so a script that changes it does not
                      // alter the voyage. The ship's next cells are towards the end, since the
                      // path is stored from the destination back.
                      std::vector<glm::vec2> out;
                      for (const SeaCell& cell : c.movePathList)
                          out.push_back(vectorOf(cell));
                      return out;
                  })
        .doc("The path being sailed, the destination first and the starting cell last.")
        .property("startPos", [](const CameraForSea& c) { return vectorOf(c.startPos); })
        .doc("The start of the last path search.")
        .property("endPos", [](const CameraForSea& c) { return vectorOf(c.endPos); })
        .doc("The destination of the last path search.")
        .method("SetShipDir", &CameraForSea::SetShipDir)
        .doc("Re-anchors the ship where it is now.")
        .method("getintPos",
                [](const CameraForSea&, float v) { return CameraForSea::getintPos(v); })
        .doc("The nearest whole number, a half going to the lower one.", {"value"})
        .method("CreateObstacle", &CameraForSea::CreateObstacle)
        .doc("Turns the wall shapes into obstacle cells and switches the shapes off.")
        .method("isObstacle",
                [](const CameraForSea&, int i, int j, engine::PolygonCollider* polygon) {
                    // A missing polygon gives false here; the test must come first because the
                    // next operand dereferences the pointer.
                    return polygon && CameraForSea::isObstacle(i, j, *polygon);
                })
        .doc("Whether the polygon covers any of 81 points over the cell.", {"i", "j", "polygon"})
        .method("dispaterOnSeaNpc", &CameraForSea::dispaterOnSeaNpc)
        .doc("Raises \"OnSeaNpc\" with an NPC id and its open state.", {"npcId", "hasOpen"})
        .method("TapAt", [](CameraForSea& c, const glm::vec2& p) { c.tapAt(p); })
        .doc("Handles a tap at a world point as a finger's tap would be.", {"point"});
}

// Binds the fog, whose base is Drawable rather than SwitchableComponent. The two queries use
// different spaces: RevealAt takes a world point as one vector, while IsRevealed takes the two
// whole coordinates of a cell.
void bindFog(engine::lua::ClassRegistry& classes) {
    classes.define<FogOfWar>("FogOfWar")
        .doc("Fog over the sea on show, cleared around the ship as it sails.")
        .base<engine::Drawable>()
        .registeredFields()
        .describe("revealRadius", "Cells this near the ship are cleared.")
        .describe("color", "The colour of the fog.")
        .describe("depth", "The world z the fog is drawn at.")
        .method("Reinitialize", &FogOfWar::Reinitialize)
        .doc("Hides the whole sea again; the sea map is taken afresh on the next frame.")
        .method("RevealAt", &FogOfWar::RevealAt)
        .doc("Clears the cells near a world point.", {"point"})
        .method("IsRevealed", &FogOfWar::IsRevealed)
        .doc("Whether a cell is clear; false outside the map.", {"x", "y"})
        .property("revealedCount", [](const FogOfWar& f) { return f.revealedCount(); })
        .doc("How many cells are clear.");
}

}  // namespace

// Makes the sea classes available to one script state. The types are registered first because each
// bind function below asks for registeredFields. Binding a second state is fine as far as
// registration goes, since the repeated call returns at once, and the classes are then defined in
// that state's own registry.
void SeaBindings::bind(engine::lua::State& state) {
    registerSeaTypes();
    bindShipDir(state.classes());
    bindSeaMap(state.classes());
    bindSeaNpc(state.classes());
    bindCameraForSea(state.classes());
    bindFog(state.classes());
}

}  // namespace city
