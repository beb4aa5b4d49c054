-- The script behind "/mapMgr"'s touch dispatcher: logs every map event it
-- gets, tells which building a tap landed on, and hands racing events to the
-- demo race.

local Race = require "Main.Race"

local MapEvents = {}
MapEvents.__index = MapEvents

local kBuildings = {"Tower", "Shop", "Bank"}

-- Other demo scripts follow an event by putting a function here under its name.
MapEvents.listeners = {}

function MapEvents.New(module)
    return setmetatable({}, module)
end

local function text(value)
    if type(value) == "table" and value.x then
        return string.format("(%.1f, %.1f)", value.x, value.y)
    end
    return tostring(value)
end

local function log(name, ...)
    local parts = {"Map event", name}
    for i = 1, select("#", ...) do
        parts[#parts + 1] = text(select(i, ...))
    end
    print_log(table.concat(parts, " "))
end

-- The map's buildings on show, by name.
function MapEvents.buildings()
    local mgr = SceneObject.Find("mapMgr")
    local map = mgr and mgr.placement:Find("CityMap")
    local found = {}
    if not map then return found end
    for _, name in ipairs(kBuildings) do
        local part = map:Find(name)
        local item = part and part.sceneObject:GetComponent("BuildingItem")
        if item then found[name] = item end
    end
    return found
end

function MapEvents.OnTouch(_, pos)
    log("OnTouch", pos)
    for name, building in pairs(MapEvents.buildings()) do
        if building:Isclick(pos) then
            print_log("Tapped building " .. name)
            building:SetBuildEffect(true)
        end
    end
end

for _, name in ipairs({"OnMoveBegin", "OnMove", "OnMoveEnd", "OnScaleChanged", "OnTouchUI",
        "OnClickDepartmentArea", "OnSeaNpc", "StopNpc", "OnTouchBegin", "OnTouchEnd",
        "GameCenterIdBack"}) do
    MapEvents[name] = function(_, ...)
        log(name, ...)
        local listener = MapEvents.listeners[name]
        if listener then listener(...) end
    end
end

-- Functions called with the map's root once a map is on show (the traffic
-- moves onto it, so the map's day and night switch its car lights).
MapEvents.mapListeners = {}

-- A racing field that is ready starts the race; the race logs its own events.
function MapEvents.OnSetMapFinished(_, index, kind)
    log("OnSetMapFinished", index, kind)
    Race.OnSetMapFinished(index, kind)
    local follow = MapEvents.listeners.OnSetMapFinished
    if follow then follow(index, kind) end
    local mgr = SceneObject.Find("mapMgr")
    local map = mgr and mgr.placement:Find("CityMap")
    if not map then return end
    for _, listener in ipairs(MapEvents.mapListeners) do listener(map) end
end

function MapEvents.DispaterRacingEvent(_, eventType, car, param1, param2)
    Race.event(eventType, car, param1, param2)
end

return MapEvents
