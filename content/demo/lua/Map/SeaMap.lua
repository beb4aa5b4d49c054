-- The demo's sea: after the city's scripted taps the map manager shows the
-- sea map. Its islands become obstacle cells through the sea camera's wall
-- scan, two NPC markers and a stop position are placed, and a scripted
-- voyage taps the sea through the engine's touch injection: the ship halts
-- at the harbour's stop, the fort's marker is tapped, and the ship sails on
-- round the islands with the camera following it.

local MapEvents = require "Map.MapEvents"
local TourStops = require "Main.TourStops"

local SeaMap = {}

local kSeaUrl = "demo/sea@maps/SeaMap"
local kNpcUrl = "demo/sea@prefabs/SeaNpc"
local kShowAt = 7.5
local kSpeed = 4
-- Seconds after the sea is on show.
local kSteps = {harbour = 0.6, fort = 2.5, south = 3.0, north = 6.2, done = 8.0}

local shownAt = nil
local done = {}
local lift = nil

local function manager()
    local mgr = SceneObject.Find("mapMgr")
    return mgr and mgr:GetComponent("MapMgr")
end

local function seaCamera()
    return Camera.main and Camera.main.sceneObject:GetComponent("CameraForSea")
end

local function tapWorld(x, y)
    local at = Camera.main:WorldToScreen(Vector3(x, y, 0))
    Input.TouchBegan(0, at.x, at.y)
    lift = at
end

local function dress()
    local mgr = manager()
    local camera = seaCamera()
    local walls = mgr.sceneObject.placement:Find("SeaMap/Walls")
    camera.walls = walls.sceneObject
    camera:CreateObstacle()
    -- A reef with no island drawn over it.
    mgr:AddMarkPos(0, -7)
    mgr:AddNpcObjToMap(-5, -4, kNpcUrl, "harbour", "Harbour", false)
    mgr:AddNpcObjToMap(0, -1, kNpcUrl, "fort", "Old Fort", false)
    mgr:AddStopMovePos(-5, -5, "harbour")
    print_log("Sea map: " .. camera.seaMapObj.obstacleCount .. " obstacle cells")
end

local function finish()
    local mgr = manager()
    mgr:DelNpcObjToMap("fort")
    local at = seaCamera().seaMapObj.player.placement.position
    local fog = Camera.main.sceneObject:GetComponent("FogOfWar")
    print_log(string.format("Sea voyage done: ship at (%g, %g), %d cells clear of fog", at.x, at.y,
        fog.revealedCount))
end

local steps = {
    {kSteps.harbour, function() tapWorld(-1, -5) end},
    {kSteps.fort, function() tapWorld(0, -1) end},
    {kSteps.south, function() tapWorld(5, -1) end},
    {kSteps.north, function() tapWorld(8, 3) end},
    {kSteps.done, finish},
}

MapEvents.listeners.OnSetMapFinished = function(_, kind)
    if kind ~= 1 then return end
    shownAt = FrameTime.elapsed
    dress()
end

MapEvents.listeners.StopNpc = function(id)
    local mgr = manager()
    mgr:ChangeNpcObjToMap(id, true)
    mgr:ShowRandomEvent(0)
end

function SeaMap.start()
    local shown = false
    UpdateBeat:Add(function()
        if lift then
            Input.TouchEnded(0, lift.x, lift.y)
            lift = nil
        end
        if not shown and FrameTime.elapsed >= kShowAt and manager() then
            shown = true
            manager():LoadSeaMap(kSeaUrl, kSpeed)
        end
        if not shownAt then return end
        for i, step in ipairs(steps) do
            if not done[i] and FrameTime.elapsed - shownAt >= step[1] then
                done[i] = true
                step[2]()
            end
        end
    end)
end

-- The ship under way round the islands, the fog clearing behind it.
TourStops.Add{name = "sea-voyage", at = kShowAt + kSteps.south + 1.0}

return SeaMap
