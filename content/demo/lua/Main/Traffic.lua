-- The demo's traffic from the NPC bundle: walkers on the pavement and cars on
-- the road looping along their routes, a rescue scene at both ends of the
-- street, a kite on its waypoints, a waving flag and a fountain effect that
-- restarts itself. Once the city map is on show the traffic moves onto it,
-- and the map's night turns the car lights on.

local MapEvents = require "Map.MapEvents"
local TourStops = require "Main.TourStops"

local Traffic = {}

local kNpcBundle = "Model/Npc/npc@"
local kFireBrigade = 1 -- the rescue vehicles' manage type
local kRescueSection = 1

-- Zig-zag routes: every leg is diagonal, so each shows one of the four looks.
local kWalkers = {
    {speed = 1.1, cd = 0, points = {{9, -3.5}, {5, -3.2}, {1, -3.5}, {-3, -3.2}, {-7, -3.5}, {-9.5, -3.2}}},
    {speed = 0.9, cd = 0, points = {{-9.5, -3.3}, {-6, -3.6}, {-2, -3.3}, {2, -3.6}, {6, -3.3}, {9.5, -3.6}}},
}
local kCars = {
    {speed = 2.4, cd = 0, points = {{-10, -4.7}, {-6, -4.3}, {-2, -4.7}, {2, -4.3}, {6, -4.7}, {10, -4.3}}},
    {speed = 1.8, cd = 0, points = {{10, -4.5}, {5, -4.1}, {0, -4.5}, {-5, -4.1}, {-10, -4.5}}},
}

-- The route text the NPC manager reads: a JSON array of points.
local function routeText(points)
    local parts = {}
    for i, p in ipairs(points) do
        parts[i] = string.format('{"x":%g,"y":%g,"z":0}', p[1], p[2])
    end
    return "[" .. table.concat(parts, ",") .. "]"
end

local function startTraffic(traffic)
    local npcs = traffic:GetComponent("NpcManager")
    MapEvents.mapListeners[#MapEvents.mapListeners + 1] = function(map)
        traffic.placement:SetParent(map, true)
        print_log("Traffic moved onto the city map")
    end
    for _, walker in ipairs(kWalkers) do
        npcs:CreateNpc("walker", routeText(walker.points), #walker.points, walker.speed, walker.cd)
    end
    for _, car in ipairs(kCars) do
        npcs:CreateNpc("car", routeText(car.points), #car.points, car.speed, car.cd)
    end
    local rescue = traffic.placement:Find("Rescue").sceneObject
        :GetComponent("DisasterRescueEffectController")
    rescue:EffectStart(kFireBrigade, kRescueSection, true)
    print_log("Traffic started:", #kWalkers, "walkers,", #kCars, "cars, rescue in section",
        kRescueSection)
end

function Traffic.show()
    local resources = LuaHelper.GetResManager()
    resources:LoadPrefab(kNpcBundle .. "traffic", function(template)
        if not template then
            print_log("Traffic: " .. kNpcBundle .. "traffic is missing")
            return
        end
        startTraffic(template:Instantiate(nil))
    end)
    resources:LoadPrefab(kNpcBundle .. "fountain", function(template)
        if not template then
            print_log("Traffic: " .. kNpcBundle .. "fountain is missing")
            return
        end
        local fountain = template:Instantiate(nil)
        fountain.placement.position = Vector3(-1.4, 1.4, 0)
        print_log("Fountain shown")
    end)
end

-- The traffic on the map at night, car lights on.
TourStops.Add{name = "traffic", at = 5.0}

return Traffic
