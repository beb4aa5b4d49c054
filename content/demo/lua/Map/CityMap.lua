-- The demo's city map: after the street has been on show for a while the
-- map manager opens the city map; its flag, pole and home building follow,
-- night falls later, and a scripted run taps a building and the park
-- through the engine's touch injection.

local MapEvents = require "Map.MapEvents"
local TourStops = require "Main.TourStops"

local CityMap = {}

local kMapUrl = "demo/map@maps/CityMap"
local kPoleUrl = "demo/map@sprites/pole"
local kClothUrl = "demo/map@textures/cloth_tex"
local kHomeUrl = "demo/map@prefabs/home"
-- Seconds after the start of each step.
local kSteps = {show = 2.5, dress = 3.0, night = 4.5, tapShop = 5.5, tapPark = 6.2}

local done = {}

local function manager()
    local mgr = SceneObject.Find("mapMgr")
    return mgr and mgr:GetComponent("MapMgr")
end

local function mapPart(path)
    local mgr = SceneObject.Find("mapMgr")
    return mgr and mgr.placement:Find("CityMap/" .. path)
end

local function show()
    local street = SceneObject.Find("CityBlock")
    if street then street:SetActive(false) end
    -- Map 1 of 40 x 24 units, at rest between half-heights 4 and 9, opening at 6.
    manager():SetNowMap(1, 24, 40, kMapUrl, 4, 9, 3.5, 10, 6)
end

local function dress()
    local mgr = manager()
    mgr:SetFlag(kClothUrl)
    mgr:SetFlagPole(kPoleUrl)
    mgr:SetHomeBuilding(kHomeUrl)
    local shop = MapEvents.buildings().Shop
    if shop then shop:SetFlagPole(kPoleUrl) end
    -- The background follows the camera: its 32 x 19.2 tiles start half a
    -- tile below and left of it, so the view always lies inside the block.
    local anchor = mapPart("LoopAnchor")
    if anchor then
        anchor:SetParent(Camera.main.placement, false)
        anchor.localPosition = Vector3(-16, -9.6, 10)
    end
end

local function night()
    manager():SetMapToNight(1)
    for _, building in pairs(MapEvents.buildings()) do
        building:SetBuildToNight(true)
    end
    print_log("City map: night")
end

-- A finger down on a world point and up again a frame later.
local lift = nil
local function tapWorld(point)
    local at = Camera.main:WorldToScreen(point)
    Input.TouchBegan(0, at.x, at.y)
    lift = at
end

local function tapPart(path, dy)
    local part = mapPart(path)
    if not part then return end
    local p = part.position
    tapWorld(Vector3(p.x, p.y + dy, 0))
end

local steps = {
    {kSteps.show, show},
    {kSteps.dress, dress},
    {kSteps.night, night},
    {kSteps.tapShop, function() tapPart("Shop", 1.2) end},
    {kSteps.tapPark, function() tapPart("5", 0) end},
}

-- The map by day once it has opened, and at night just after the tap on the
-- shop has lit its effect.
TourStops.Add{name = "map-day", at = kSteps.dress + 0.8}
TourStops.Add{name = "map-night-tap", at = kSteps.tapShop + 0.3}

function CityMap.start()
    if not manager() then
        print_log("City map: no map manager on /mapMgr")
        return
    end
    UpdateBeat:Add(function()
        if lift then
            Input.TouchEnded(0, lift.x, lift.y)
            lift = nil
        end
        for i, step in ipairs(steps) do
            if not done[i] and FrameTime.elapsed >= step[1] then
                done[i] = true
                step[2]()
            end
        end
    end)
end

return CityMap
